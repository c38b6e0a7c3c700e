#pragma once
// The orthographic camera: what part of the world the window shows.
//
// orthographicSize is half the visible height in world units; the visible
// width follows the window's aspect. The camera looks down the z axis from
// its transform's position; its rotation is ignored (the game is flat).
// Screen coordinates are pixels of the drawn picture, origin top-left, y down.
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Object.h"

namespace orb {

class Engine;

class Camera : public Component {
 public:
  float orthographicSize = 5.0f;
  Color backgroundColor{0.1f, 0.1f, 0.12f, 1.0f};

  Camera();
  ~Camera() override;

  // The first active and enabled camera of the running engine, or nullptr.
  static Camera* main();
  static Camera* FirstOf(const Engine& engine);

  // Pixels per world unit for a picture of that size.
  float PixelsPerUnit(glm::vec2 viewportPixels) const;
  // Half the visible width and height in world units.
  glm::vec2 HalfExtents(glm::vec2 viewportPixels) const;
  glm::vec2 WorldToScreen(const glm::vec3& world, glm::vec2 viewportPixels) const;
  // The world point under a screen point, at z = 0.
  glm::vec3 ScreenToWorld(glm::vec2 screen, glm::vec2 viewportPixels) const;

  // The same for the picture last drawn through this camera (the window's
  // drawable size, kept by the renderer).
  glm::vec2 WorldToScreen(const glm::vec3& world) const { return WorldToScreen(world, viewportPixels); }
  glm::vec3 ScreenToWorld(glm::vec2 screen) const { return ScreenToWorld(screen, viewportPixels); }
  glm::vec2 viewportPixels{1280.0f, 720.0f};

  // Where the camera is drawn from this frame (its interpolated position).
  glm::vec2 ViewCenter() const;
  // Set by the renderer for the frame being drawn.
  float renderAlpha = 1.0f;
};

}  // namespace orb
