// Routines against the objects that own them: every retired component stops its own, so
// tearing down should cost in proportion to the components and routines, not their product.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine.h"

namespace {

constexpr float kForever = 1e9f;  // the waits outlast any run of the benchmark [Units: s]

class Waiter : public platform::Component {
 public:
  platform::Routine Wait() {
    for (;;) co_await platform::WaitSeconds{kForever};
  }
  platform::Routine Tick() {
    for (;;) co_await platform::NextFrame{};
  }
};

// A scene of objects that each run one routine, torn down with its engine.
void BM_TearDownRoutineOwners(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<platform::Engine>(1);
    for (int64_t i = 0; i < state.range(0); ++i) {
      auto& waiter = engine->scene().CreateObject("Waiter").AddComponent<Waiter>();
      waiter.StartRoutine(waiter.Wait());
    }
    state.ResumeTiming();
    engine.reset();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TearDownRoutineOwners)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

// A thousand plain objects destroyed while one other object runs many routines.
void BM_DestroyObjectsBesideRoutines(benchmark::State& state) {
  constexpr int kObjects = 1000;
  platform::Engine engine;
  auto& busy = engine.scene().CreateObject("Busy").AddComponent<Waiter>();
  for (int64_t i = 0; i < state.range(0); ++i) busy.StartRoutine(busy.Wait());
  std::vector<platform::GameObject*> objects;
  for (auto _ : state) {
    state.PauseTiming();
    objects.clear();
    for (int i = 0; i < kObjects; ++i) objects.push_back(&engine.scene().CreateObject("Plain"));
    state.ResumeTiming();
    for (platform::GameObject* object : objects) engine.scene().DestroyImmediate(*object);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_DestroyObjectsBesideRoutines)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The frame cost of routines that resume every frame.
void BM_FrameWithRoutines(benchmark::State& state) {
  platform::Engine engine;
  auto& ticker = engine.scene().CreateObject("Ticker").AddComponent<Waiter>();
  for (int64_t i = 0; i < state.range(0); ++i) ticker.StartRoutine(ticker.Tick());
  engine.Step(platform::Engine::kHeadlessDeltaTime);
  for (auto _ : state) engine.Step(platform::Engine::kHeadlessDeltaTime);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithRoutines)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
