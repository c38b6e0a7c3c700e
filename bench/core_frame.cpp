// The engine's own cost per frame, without physics or drawing: components
// walked three times a frame, timed calls and routines. The shipped arena has
// a few thousand components; the 16x arena tens of thousands.
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"

namespace orb {
namespace {

struct Idle : Component {};

struct Busy : Component {
  float value = 0.0f;
  void Update() override { value += 1.0f; }
  void FixedUpdate() override { value *= 0.5f; }
};

Routine Blink(int& counter) {
  for (;;) {
    ++counter;
    co_await WaitSeconds{0.1f};
  }
}

void BM_Frame(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  Engine engine;
  int blinks = 0;
  for (int i = 0; i < objects; ++i) {
    GameObject& go = engine.CreateObject("item");
    go.AddComponent<Idle>();
    go.AddComponent<Idle>();
    if (i % 30 == 0) {
      auto& busy = go.AddComponent<Busy>();
      busy.InvokeRepeating("Check", 0.25f, 0.25f, [&busy] { busy.value = 0.0f; });
      busy.StartRoutine(Blink(blinks));
    }
  }
  engine.RunFrame(1.0f / 60.0f);
  for (auto _ : state) engine.RunFrame(1.0f / 60.0f);
  state.counters["components"] = static_cast<double>(objects) * 2 + objects / 30;
}
BENCHMARK(BM_Frame)->Arg(1030)->Arg(16480)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orb

BENCHMARK_MAIN();
