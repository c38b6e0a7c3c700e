#pragma once
// The game's window (SDL2): resizable, HiDPI-aware, fullscreen toggle, vsync.
//
//   auto window = Window::Open({.title = "Orbivore"});
//   if (!window) { print(window.error()); ... }   // e.g. no display: use --headless
//
// Drawing happens in drawable pixels (DrawableSize), which on a HiDPI screen
// are more than the window's size in screen points. Window events (focus,
// close, resize, device reset) are read by the InputSystem (Input.h).
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/render/Image.h"

struct SDL_Window;
struct SDL_Renderer;

namespace orb {

struct WindowOptions {
  std::string title = "Orbivore";
  int width = 1280;  // screen points
  int height = 720;
  bool fullscreen = false;  // desktop fullscreen
  bool vsync = true;
  bool resizable = true;
};

class Window {
 public:
  // Opens the window and its renderer. Without a display (or any other
  // failure) an error value saying why; nothing is left half open.
  static Expected<std::unique_ptr<Window>> Open(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void SetFullscreen(bool fullscreen);
  void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }
  bool IsFullscreen() const;
  bool VSync() const { return vsync_; }
  // Refresh rate of the display the window is on (0 when unknown).
  int RefreshRate() const;

  glm::ivec2 WindowSize() const;    // screen points
  glm::ivec2 DrawableSize() const;  // pixels
  // Drawable pixels per screen point (2 on a typical HiDPI screen).
  glm::vec2 PixelScale() const;

  // Called when the GPU lost the renderer's textures; the renderer drops and
  // re-creates its cache through this.
  std::function<void()> onTexturesLost;

  SDL_Window* SdlWindow() const { return window_; }
  SDL_Renderer* SdlRenderer() const { return renderer_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
};

}  // namespace orb
