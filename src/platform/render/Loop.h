#pragma once
// The windowed main loop: real frame time in, one engine frame, present.
//
//   LoopOptions loop;
//   loop.screenshotAt = 2.0f;  loop.screenshotFile = "shot.png";
//   return RunWindowLoop(engine, *window, renderer, loop);
#include <filesystem>
#include <functional>
#include <optional>

namespace orb {

class Engine;
class Renderer;
class Window;

struct LoopOptions {
  // Writes a PNG of the frame once this much game time has passed, then goes on.
  std::optional<float> screenshotAt;
  std::filesystem::path screenshotFile;
  // Called after each frame is drawn, before it is shown (automation, tools).
  std::function<void(Engine&)> onFrame;
  // Called before each frame with the length it will run (replay recording).
  std::function<void(float seconds)> beforeFrame;
};

// Runs frames until the engine is asked to quit (window closed, Escape in a
// sample, automation). Paces frames at the engine's TargetFrameRate unless
// vsync already does. Returns 0, or 1 if the requested screenshot failed.
int RunWindowLoop(Engine& engine, Window& window, Renderer& renderer, const LoopOptions& options);

}  // namespace orb
