// Per-frame cost of many running tweens, through the whole frame at 1/60 s.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine.h"
#include "platform/tween.h"

namespace {

constexpr float kForever = 1e9f;  // the tweens outlast any run of the benchmark [Units: s]

// Frame cost with `count` objects and nothing tweened: the base the tweens add to.
void BM_FrameWithoutTweens(benchmark::State& state) {
  platform::Engine engine;
  for (int64_t i = 0; i < state.range(0); ++i) engine.scene().CreateObject("o");
  for (auto _ : state) engine.Step(platform::Engine::kHeadlessDeltaTime);
}
BENCHMARK(BM_FrameWithoutTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FloatTweens(benchmark::State& state) {
  platform::Engine engine;
  for (int64_t i = 0; i < state.range(0); ++i) engine.scene().CreateObject("o");
  std::vector<float> values(state.range(0));
  for (float& v : values) engine.tweens().To(v, 1.0f, kForever);
  for (auto _ : state) engine.Step(platform::Engine::kHeadlessDeltaTime);
  benchmark::DoNotOptimize(values.data());
  state.counters["active"] = static_cast<double>(engine.tweens().activeCount());
}
BENCHMARK(BM_FloatTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TransformMoves(benchmark::State& state) {
  platform::Engine engine;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto& object = engine.scene().CreateObject("o");
    engine.tweens().LocalMoveTo(&object.transform(), {1, 2, 3}, kForever).SetEase(platform::Ease::InOutSine);
  }
  for (auto _ : state) engine.Step(platform::Engine::kHeadlessDeltaTime);
  state.counters["active"] = static_cast<double>(engine.tweens().activeCount());
}
BENCHMARK(BM_TransformMoves)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The gameplay's usual shape: a sequence of a move and a joined value, each on its own object.
void BM_Sequences(benchmark::State& state) {
  platform::Engine engine;
  std::vector<float> values(state.range(0));
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto& object = engine.scene().CreateObject("o");
    auto& tweens = engine.tweens();
    tweens.Sequence(&object)
        .Append(tweens.MoveTo(&object.transform(), {1, 2, 3}, kForever))
        .Join(tweens.To(values[i], 1.0f, kForever, &object))
        .AppendCallback([] {});
  }
  for (auto _ : state) engine.Step(platform::Engine::kHeadlessDeltaTime);
  state.counters["active"] = static_cast<double>(engine.tweens().activeCount());
}
BENCHMARK(BM_Sequences)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
