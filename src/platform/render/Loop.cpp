#include "platform/render/Loop.h"

#include <SDL.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace orb {

int RunWindowLoop(Engine& engine, Window& window, Renderer& renderer, const LoopOptions& options) {
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  bool shotTaken = !options.screenshotAt.has_value();
  bool shotFailed = false;
  const float firstFrame = 1.0f / std::max(engine.TargetFrameRate() > 0 ? engine.TargetFrameRate() : 60, 1);
  bool first = true;

  while (!engine.QuitRequested()) {
    const Uint64 now = SDL_GetPerformanceCounter();
    // The engine clamps long frames (stalls, a debugger stop).
    const float dt = first ? firstFrame : static_cast<float>(static_cast<double>(now - last) / frequency);
    first = false;
    last = now;
    if (options.beforeFrame) options.beforeFrame(dt);
    engine.RunFrame(dt);

    if (!shotTaken && engine.GameTime() >= *options.screenshotAt) {
      shotTaken = true;
      shotFailed = !renderer.Screenshot(options.screenshotFile);
    }
    if (options.onFrame) options.onFrame(engine);
    renderer.Present();

    // Pace to the target rate. With working vsync the present above has
    // already waited and nothing is left to wait here; this also covers
    // drivers that claim vsync without waiting, and minimised windows.
    const bool hidden = (SDL_GetWindowFlags(window.SdlWindow()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    const int target = engine.TargetFrameRate() > 0 ? engine.TargetFrameRate() : (hidden ? 60 : 0);
    if (target > 0) {
      const double budget = 1.0 / target;
      const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
      if (spent + 0.001 < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
    }
  }
  Log::Info("window closed after {} frames", engine.FrameCount());
  return shotFailed ? 1 : 0;
}

}  // namespace orb
