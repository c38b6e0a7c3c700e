#include "platform/render/Window.h"

#include <SDL.h>

#include <algorithm>

#include "platform/core/Log.h"

namespace orb {
namespace {
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;

// A fullscreen window opens at the size of the desktop. Going fullscreen
// asks the window manager to resize the window; without one (a bare X
// server, a kiosk) nobody does, while SDL already reports the desktop's size,
// so the picture would be drawn for the desktop into a window of the
// windowed size and only a corner of it shown.
glm::ivec2 OpeningSize(const WindowOptions& options) {
  glm::ivec2 size(std::max(options.width, 64), std::max(options.height, 64));
  SDL_DisplayMode desktop{};
  if (options.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
    size = {desktop.w, desktop.h};
  }
  return size;
}
}  // namespace

Expected<std::unique_ptr<Window>> Window::Open(const WindowOptions& options) {
  using Result = Expected<std::unique_ptr<Window>>;
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    std::string why = SDL_GetError();
    return Result::Failure("no display available (" + why + ")");
  }
  // SDL falls back to drivers that show nothing when there is no display;
  // a window nobody can see is only wanted when asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && (requested == nullptr || driver != requested)) {
    SDL_QuitSubSystem(kSubsystems);
    return Result::Failure("no display available (only SDL's \"" + driver + "\" video driver could start)");
  }
  std::unique_ptr<Window> w(new Window());
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  const glm::ivec2 size = OpeningSize(options);
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // A 2D renderer never tests depth nor stencil; without asking for none the
  // GL context gets a depth buffer the size of the screen (8 MB at 1080p, in
  // the driver's memory: the GPU's, or ours with a software driver).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                flags);
  if (w->window_ == nullptr) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(kSubsystems);
    return Result::Failure("cannot open a window (" + why + ")");
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  Uint32 rflags = SDL_RENDERER_ACCELERATED;
  if (options.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
  w->renderer_ = SDL_CreateRenderer(w->window_, -1, rflags);
  if (w->renderer_ == nullptr) {
    Log::Info("no accelerated renderer ({}); drawing in software", SDL_GetError());
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (w->renderer_ == nullptr) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
    SDL_QuitSubSystem(kSubsystems);
    return Result::Failure("cannot draw in the window (" + why + ")");
  }
  SDL_SetRenderDrawBlendMode(w->renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(w->renderer_, &info);
  w->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  const glm::ivec2 px = w->DrawableSize();
  Log::Info("window {}x{} pixels, renderer {}, vsync {}", px.x, px.y, info.name ? info.name : "?",
            w->vsync_ ? "on" : "off");
  SDL_DisableScreenSaver();
  return Result(std::move(w));
}

Window::~Window() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(kSubsystems);
  }
}

void Window::SetFullscreen(bool fullscreen) {
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warn("cannot switch fullscreen {}: {}", fullscreen ? "on" : "off", SDL_GetError());
  }
}

bool Window::IsFullscreen() const {
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

int Window::RefreshRate() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

glm::ivec2 Window::WindowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

glm::vec2 Window::PixelScale() const {
  const glm::ivec2 ws = WindowSize();
  const glm::ivec2 ds = DrawableSize();
  if (ws.x <= 0 || ws.y <= 0) return {1.0f, 1.0f};
  return {static_cast<float>(ds.x) / ws.x, static_cast<float>(ds.y) / ws.y};
}

}  // namespace orb
