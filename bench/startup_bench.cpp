// Start-up and level load over the bundled data: the main scene read, checked and built, its
// first frame run; then each bundled level template loaded in turn (the previous one replaced,
// the station's surfaces baked for navigation) and its first frame run. Then the bundled
// interface's own costs while playing: its layout, and the pointer-over-interface test that the
// character asks every frame and the weapon every physics step.

#include <benchmark/benchmark.h>

#include "bench/bundled_game.h"

#include <filesystem>
#include <vector>

#include "flow/korv_base_manager.h"
#include "platform/data.h"
#include "platform/data_store.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "ui/ui_manager.h"

namespace {

using platform::Engine;

constexpr float kFrame = Engine::kHeadlessDeltaTime;

bool StartUp(Engine& engine) { return bench::StartBundledGame(engine); }

void BM_StartUp(benchmark::State& state) {
  for (auto _ : state) {
    Engine engine(1);
    if (!StartUp(engine)) state.SkipWithError("the bundled main scene does not load");
  }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

void BM_LevelLoad(benchmark::State& state) {
  Engine engine(1);
  if (!StartUp(engine)) {
    state.SkipWithError("the bundled main scene does not load");
    return;
  }
  KorvBaseManager* manager = engine.scene().FindFirst<KorvBaseManager>();
  if (!manager) {
    state.SkipWithError("the main scene has no KorvBaseManager");
    return;
  }
  constexpr int kBundledLevels = 3;
  int level = 0;
  for (auto _ : state) {
    manager->LoadLevel(level % kBundledLevels + 1);
    engine.Step(kFrame);
    ++level;
  }
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond);

// The bundled game in play: level 1 started from the menu, the gameplay panel up.
bool StartPlaying(Engine& engine, benchmark::State& state) {
  KorvBaseManager* manager = StartUp(engine) ? engine.scene().FindFirst<KorvBaseManager>() : nullptr;
  if (!manager) {
    state.SkipWithError("the bundled main scene does not load");
    return false;
  }
  manager->GetLastLevel(false);
  engine.Step(kFrame);
  return true;
}

// One frame of a bundled level in play, headless, once its insects roam: Arg is the level.
// budget_percent is the frame's share of the 16.7 ms a 60 Hz display gives it.
void BM_LevelFrame(benchmark::State& state) {
  Engine engine(1);
  KorvBaseManager* manager = StartUp(engine) ? engine.scene().FindFirst<KorvBaseManager>() : nullptr;
  if (!manager) {
    state.SkipWithError("the bundled main scene does not load");
    return;
  }
  manager->LoadLevel(static_cast<int>(state.range(0)));
  for (int i = 0; i < 120; ++i) engine.Step(kFrame);
  for (auto _ : state) engine.Step(kFrame);
  state.counters["budget_percent"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrame / 100,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LevelFrame)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// Arg 0: nothing changed since the last layout (most calls in a frame); 1: an element moved.
void BM_InterfaceLayout(benchmark::State& state) {
  Engine engine(1);
  if (!StartPlaying(engine, state)) return;
  auto& ui = engine.Service<platform::UiSystem>();
  auto* moved = engine.scene().FindFirst<platform::UiRect>();
  if (!moved) {
    state.SkipWithError("the bundled interface has no rects");
    return;
  }
  float step = 1;
  for (auto _ : state) {
    if (state.range(0)) moved->anchoredPosition.x += step = -step;
    ui.Layout();
    benchmark::DoNotOptimize(ui.drawList().data());
  }
  state.counters["graphics"] = static_cast<double>(ui.drawList().size());
}
BENCHMARK(BM_InterfaceLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Arg 0: a finger on the open view (the common case: aiming); 1: on the pause button.
void BM_PointerOverInterface(benchmark::State& state) {
  Engine engine(1);
  if (!StartPlaying(engine, state)) return;
  platform::Vector2 size = engine.input().screenSize;
  platform::Vector2 at = state.range(0) ? platform::Vector2{size.x * 0.09f, size.y * 0.9f} : size * 0.5f;
  engine.input().QueuePress(at, true);
  engine.Step(kFrame);
  bool over = false;
  for (auto _ : state) benchmark::DoNotOptimize(over = UIManager::IsPointerOverUIObject(engine));
  if (over != (state.range(0) == 1)) state.SkipWithError("the pointer is not where the case says");
}
BENCHMARK(BM_PointerOverInterface)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
