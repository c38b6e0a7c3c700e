#include "platform/render/Loop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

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
  // The frames after a new screen (a match starts, the menu comes back),
  // timed for the debug log: the first is where the screen's texts and
  // sprites are made, and the camera's zoom follows.
  struct ScreenFrames {
    uint64_t screen = 0;
    int frames = -1;  // frames timed since the new screen; -1: none under way
    double first = 0, firstTextures = 0, firstPresent = 0, worst = 0, worstTextures = 0, total = 0;
    int worstAt = 0;
  } timed;
  const auto ms = [frequency](Uint64 from, Uint64 to) { return static_cast<double>(to - from) * 1000.0 / frequency; };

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
    const Uint64 drawn = SDL_GetPerformanceCounter();
    renderer.Present();

    if (engine.ScreenCount() != timed.screen) {
      timed = {};
      timed.screen = engine.ScreenCount();
      timed.frames = 0;
    }
    if (timed.frames >= 0) {
      const double ours = ms(now, drawn);
      const double textures = std::chrono::duration<double, std::milli>(renderer.Stats().textureTime).count();
      if (timed.frames == 0) {
        timed.first = ours;
        timed.firstTextures = textures;
        timed.firstPresent = ms(drawn, SDL_GetPerformanceCounter());
      } else {
        timed.total += ours;
        if (ours > timed.worst) {
          timed.worst = ours;
          timed.worstTextures = textures;
          timed.worstAt = timed.frames;
        }
      }
      if (++timed.frames == 61) {
        Log::Debug("frames: new screen {}: first frame {:.1f} ms ({:.1f} ms textures, present {:.1f} ms); next 60 "
                   "frames {:.1f} ms in all, worst {:.1f} ms at frame {} ({:.1f} ms textures)",
                   timed.screen, timed.first, timed.firstTextures, timed.firstPresent, timed.total, timed.worst,
                   timed.worstAt, timed.worstTextures);
        timed.frames = -1;
      }
    }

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
