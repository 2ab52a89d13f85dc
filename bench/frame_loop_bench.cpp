// Cost of one frame of the loop with many components that each do a trivial step.

#include <benchmark/benchmark.h>

#include "platform/engine.h"

namespace {

class Spinner : public platform::Component {
 public:
  float angle = 0;  // [Units: degrees]
  void OnFrame() override { angle += engine().time().deltaTime * 90.0f; }
  void OnAfterFrame() override { benchmark::DoNotOptimize(angle); }
};

void BM_FrameWithComponents(benchmark::State& state) {
  platform::Engine engine;
  for (int64_t i = 0; i < state.range(0); ++i) engine.scene().CreateObject("Spinner").AddComponent<Spinner>();
  engine.Step(platform::Engine::kHeadlessDeltaTime);  // first frames out of the way
  for (auto _ : state) engine.Step(platform::Engine::kHeadlessDeltaTime);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithComponents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
