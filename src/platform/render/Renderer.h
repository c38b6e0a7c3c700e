#pragma once
// The renderer: draws the world through the camera, then the overlays (UI).
//
//   Renderer renderer(engine, window);          // or Renderer(engine, 640, 360) offscreen
//   engine.RunFrame(dt);                        // OnRender draws the frame
//   renderer.Present();                         // windowed only
//   renderer.Screenshot("shot.png");
//
// Each frame (OnRender): clear with the camera's background colour, collect
// every active and enabled SpriteRenderer, TrailRenderer and TextRenderer of
// the engine, skip the sprites that lie off-screen, sort the rest by sorting
// layer, order, then creation, draw (culling text and trails off-screen as
// they are drawn), then call the overlays in their order. Objects are drawn
// with Transform::RenderMatrix(interpolation), so bodies move smoothly between
// physics steps; each parent's matrix is worked out once per frame. The offscreen form draws into memory with SDL's software
// renderer: tests read its pixels without a display.
//
// Screen-space drawing for overlays: FillRect, DrawSprite, DrawImage,
// DrawText; rectangles are {x, y, width, height} in picture pixels.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Engine.h"
#include "platform/render/Image.h"
#include "platform/render/TextRasterizer.h"
#include "platform/render/TextureCache.h"

struct SDL_Color;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace orb {

class Camera;
class Drawable;
class SpriteRenderer;
class GameObject;
class Transform;
class Window;

// World text (nameplates) is rasterised at most this many pixels tall and
// scaled up beyond (see DrawTextComponent).
constexpr float kMaxWorldTextPixels = 96.0f;

// What the last frame drew, and the textures it made and freed on the way.
struct RenderStats {
  int drawn = 0;
  int culled = 0;
  int texturesMade = 0;
  int texturesDropped = 0;
  // Rasterising, uploading and freeing those textures (TextureCache::Work).
  std::chrono::steady_clock::duration textureTime{};
};

class Renderer : public EngineSystem {
 public:
  // Draws into the window (which must outlive the renderer).
  Renderer(Engine& engine, Window& window);
  // Draws into memory, width x height pixels.
  Renderer(Engine& engine, int width, int height);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void OnRender(float interpolation) override { Render(interpolation); }
  void Render(float interpolation);
  // Shows the drawn frame in the window (nothing offscreen).
  void Present();

  glm::ivec2 OutputSize() const;
  // The current picture, opaque RGBA.
  Image ReadPixels() const;
  // Writes the current picture as a PNG; false (logged) on failure.
  bool Screenshot(const std::filesystem::path& path) const;

  // The camera to draw through; nullptr (the default) uses Camera::FirstOf(engine).
  void SetCamera(Camera* camera) { camera_ = camera; }
  Camera* ActiveCamera() const;

  TextureCache& Textures() { return *textures_; }
  // Texture work a frame may spend before it stops making new sizes of what
  // it already shows (a zoom's size steps): past it, a sprite or world text
  // whose last size is still held draws from that, scaled, and makes its new
  // size in a later frame. New pictures and changed texts are always made.
  // Zero (the default) makes every size at once.
  void SetResizeBudget(std::chrono::steady_clock::duration budget) { resizeBudget_ = budget; }
  const RenderStats& Stats() const { return stats_; }
  // Drops every texture and picture size (after the GPU lost them).
  void ResetTextures();

  // ---- overlays, drawn after the world in ascending order
  using Overlay = std::function<void(Renderer&)>;
  int AddOverlay(Overlay overlay, int order = 0);
  void RemoveOverlay(int id);

  // ---- screen-space drawing, in picture pixels
  void FillRect(glm::vec4 rect, Color color);
  // The sprite stretched over rect, turned by angleDegrees (counter-clockwise) about its centre.
  void DrawSprite(const std::string& sprite, glm::vec4 rect, Color tint = Color::White(), float angleDegrees = 0.0f);
  // A picture kept as a texture under key (uploaded once per key).
  void DrawImage(const std::string& key, const Image& image, glm::vec4 rect, Color tint = Color::White());
  // Text at position, anchored by the style's alignment and vAnchor; returns its size in pixels.
  glm::vec2 DrawText(std::string_view text, const TextStyle& style, glm::vec2 position,
                     TextVerticalAnchor vAnchor = TextVerticalAnchor::Top);
  // Limits drawing to rect until cleared with std::nullopt.
  void SetClip(std::optional<glm::vec4> rect);

  SDL_Renderer* SdlRenderer() const { return renderer_; }

 private:
  struct Frame;
  // A drawable that passed the frame's first look, with what it found.
  struct Queued {
    int sortingLayer;
    int sortingOrder;
    uint64_t creation;
    Drawable* drawable;
    std::array<glm::vec2, 4> quad;  // sprites: the corners on the picture
  };
  float AspectOf(SpriteRenderer& s);
  // A sprite's corners on the picture; false when it draws nothing.
  bool PlaceSprite(Drawable& d, const Frame& f, std::array<glm::vec2, 4>& quad);
  void DrawSpriteComponent(Drawable& d, const std::array<glm::vec2, 4>& p);
  void DrawTextComponent(Drawable& d, const Frame& f);
  void DrawTrailComponent(Drawable& d, const Frame& f);
  // Transform::RenderMatrix(alpha) of t, with its parents' matrices kept for
  // the frame being drawn.
  glm::mat4 RenderMatrixOf(const Transform& t, float alpha);
  struct ParentFrame {
    glm::mat4 matrix;  // RenderMatrix of the parent
    float stretch;     // at least the longest a unit vector can come out of it
  };
  const ParentFrame& ParentOf(const GameObject& object, float alpha);
  // A textured quad; corners in order top-left, top-right, bottom-right, bottom-left.
  void DrawQuad(SDL_Texture* texture, const std::array<glm::vec2, 4>& p, SDL_Color color, bool flipX = false,
                bool flipY = false);

  Engine& engine_;
  Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // offscreen target
  SDL_Renderer* renderer_ = nullptr;
  bool softwareTriangles_ = false;  // SDL's software renderer draws the triangles
  std::unique_ptr<TextureCache> textures_;
  uint64_t screens_ = 0;  // Engine::ScreenCount() when the last frame was drawn
  std::chrono::steady_clock::duration resizeBudget_{};
  std::chrono::steady_clock::duration frameWorkStart_{};  // TextureCache::work().time when the frame began
  bool OverResizeBudget() const;
  Camera* camera_ = nullptr;
  RenderStats stats_;
  // Kept between frames so that drawing allocates nothing once warm.
  std::vector<Queued> queue_;
  std::unordered_map<const GameObject*, ParentFrame> parents_;
  const GameObject* lastParent_ = nullptr;  // the last look-up in parents_, this frame
  const ParentFrame* lastParentFrame_ = nullptr;
  struct OverlayEntry {
    int id;
    int order;
    Overlay fn;
  };
  std::vector<OverlayEntry> overlays_;
  int nextOverlay_ = 1;
};

}  // namespace orb
