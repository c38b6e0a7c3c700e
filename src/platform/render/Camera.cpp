/*
 * Keeps a list of the live cameras, from which FirstOf picks the one to use, and converts between
 * world units and picture pixels. Both conversions share PixelsPerUnit and ViewCenter, so they
 * undo each other as long as the viewport and the camera stay the same.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace orb {
namespace {
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}
}  // namespace

Camera::Camera() { Cameras().push_back(this); }
Camera::~Camera() { std::erase(Cameras(), this); }

Camera* Camera::main() {
  const Engine* engine = Engine::Current();
  return engine ? FirstOf(*engine) : nullptr;
}

Camera* Camera::FirstOf(const Engine& engine) {
  // The list is in construction order, so the oldest usable camera of this engine wins.
  for (Camera* c : Cameras()) {
    if (&c->gameObject().engine() == &engine && !c->gameObject().IsDestroyed() && c->IsActiveAndEnabled()) return c;
  }
  return nullptr;
}

float Camera::PixelsPerUnit(glm::vec2 viewport) const {
  // The floor keeps a zero or negative size from breaking the division.
  const float size = std::max(orthographicSize, 1e-4f);
  return std::max(viewport.y, 1.0f) / (2.0f * size);
}

glm::vec2 Camera::HalfExtents(glm::vec2 viewport) const {
  const float size = std::max(orthographicSize, 1e-4f);
  const float aspect = std::max(viewport.x, 1.0f) / std::max(viewport.y, 1.0f);
  return {size * aspect, size};
}

glm::vec2 Camera::ViewCenter() const {
  const glm::mat4 m = transform().RenderMatrix(renderAlpha);
  return {m[3].x, m[3].y};
}

glm::vec2 Camera::WorldToScreen(const glm::vec3& world, glm::vec2 viewport) const {
  const float ppu = PixelsPerUnit(viewport);
  const glm::vec2 c = ViewCenter();
  // At size 5 in a 1280 by 720 picture a unit is 72 pixels, so a point one unit above the centre
  // lands at y = 360 - 72 = 288.
  return {viewport.x * 0.5f + (world.x - c.x) * ppu, viewport.y * 0.5f - (world.y - c.y) * ppu};
}

glm::vec3 Camera::ScreenToWorld(glm::vec2 screen, glm::vec2 viewport) const {
  const float ppu = PixelsPerUnit(viewport);
  const glm::vec2 c = ViewCenter();
  return {c.x + (screen.x - viewport.x * 0.5f) / ppu, c.y - (screen.y - viewport.y * 0.5f) / ppu, 0.0f};
}

}  // namespace orb
