// One windowed frame of the shipped arena at 1080p, as the main thread spends
// it, in four parts:
//   update_us    the game's update (everything in the frame but drawing);
//   draw_us      our drawing: the renderer walks the drawables and hands SDL
//                their quads, which SDL only queues (it batches draw calls);
//   textures_us  within the drawing, making and freeing textures (rasterising
//                a new text or sprite size, which is ours, and uploading or
//                freeing it, which goes to the GPU driver at once); counted
//                apart from draw_us, with how many were made and freed;
//   present_us   SDL hands the queue to the GPU driver, which does the drawing
//                proper (with a software GL driver that is most of the frame).
// "ours_us" is update + draw: the main thread's own work per frame, without
// the driver's. Needs a display of 1920x1080 (e.g. xvfb-run -s "-screen 0
// 1920x1080x24"); reports an error without one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/core/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/UiSystem.h"
#include "support/MatchScenario.h"

namespace {

using namespace orb;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60.0f;

// The renderer, timing its own drawing inside the engine's frame.
class TimedRenderer : public Renderer {
 public:
  using Renderer::Renderer;
  void OnRender(float interpolation) override {
    const auto start = Clock::now();
    Render(interpolation);
    drawn += Clock::now() - start;
    textures += Stats().textureTime;
    made += Stats().texturesMade;
    dropped += Stats().texturesDropped;
  }
  Clock::duration drawn{}, textures{};
  int64_t made = 0, dropped = 0;
};

void BM_WindowFrame(benchmark::State& state) {
  Log::SetLevel(LogLevel::Warn);
  // Picked automatically in this program, SDL's X11 driver fails to start
  // under Xvfb while it starts when named; the game itself is unaffected.
  if (std::getenv("DISPLAY") != nullptr) setenv("SDL_VIDEODRIVER", "x11", 0);
  auto window = Window::Open({.title = "bench", .fullscreen = true, .vsync = false});
  if (!window) {
    state.SkipWithError(("no window: " + window.error()).c_str());
    return;
  }
  test::HeadlessGame game({.seed = 1, .inputSystem = false});
  TimedRenderer renderer(game.engine(), **window);
  ui::UiSystem ui(game.engine(), &renderer, window->get());
  test::StartMatchScenario(game, {.seed = 1, .scale = 1, .checkInvariants = false});
  game.Frames(299);  // a few seconds into the match, every texture made
  renderer.Present();

  Clock::duration frame{}, present{};
  renderer.drawn = {};
  renderer.textures = {};
  renderer.made = renderer.dropped = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    game.engine().RunFrame(kFrame);
    const auto submitted = Clock::now();
    renderer.Present();
    present += Clock::now() - submitted;
    frame += submitted - start;
  }
  auto us = [&](Clock::duration d) {
    return benchmark::Counter(std::chrono::duration<double, std::micro>(d).count(), benchmark::Counter::kAvgIterations);
  };
  auto perFrame = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
  state.counters["update_us"] = us(frame - renderer.drawn);
  state.counters["draw_us"] = us(renderer.drawn - renderer.textures);
  state.counters["textures_us"] = us(renderer.textures);
  state.counters["made"] = perFrame(static_cast<double>(renderer.made));
  state.counters["freed"] = perFrame(static_cast<double>(renderer.dropped));
  state.counters["ours_us"] = us(frame - renderer.textures);
  state.counters["present_us"] = us(present);
  state.counters["drawn"] = renderer.Stats().drawn;
  const glm::ivec2 size = renderer.OutputSize();
  state.counters["width"] = size.x;
  state.counters["height"] = size.y;
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
