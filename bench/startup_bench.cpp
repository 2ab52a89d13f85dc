// Start-up and level load over the bundled data: the main scene read, checked and built, its
// first frame run; then each shipped level loaded, again in a running game and for the first
// time in a fresh one (its template read and checked too), its surfaces baked for navigation or
// read back from the navigation cache, and its first frame run; and a frame of each in play.
// Then the bundled interface's own costs while playing: its layout, and the pointer-over-
// interface test that the character asks every frame and the weapon every physics step.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/bundled_game.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "flow/korv_base_manager.h"
#include "platform/data.h"
#include "platform/data_store.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/navigation_cache.h"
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

// The navigation cache in a folder of the benchmark's own, for as long as it lives.
struct CacheFolder {
  CacheFolder() {
    std::filesystem::remove_all(path);
    platform::SetNavigationCacheFolder(path);
  }
  ~CacheFolder() {
    platform::SetNavigationCacheFolder({});
    std::filesystem::remove_all(path);
  }
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("sling_bench_navigation_" + std::to_string(::getpid()));
};

void EveryShippedLevelBakedAndCached(benchmark::internal::Benchmark* b) {
  for (int level = 1; level <= bench::ShippedLevels(); ++level)
    for (int cached : {0, 1}) b->Args({level, cached});
  b->ArgNames({"level", "cached"})->Unit(benchmark::kMillisecond);
}

platform::NavigationStats NavigationOf(Engine& engine) { return engine.Service<platform::Navigation>().stats(); }

// Surfaces baked and read from the cache per load, since before.
void CountBakes(benchmark::State& state, const platform::NavigationStats& before, Engine& engine) {
  const platform::NavigationStats after = NavigationOf(engine);
  state.counters["baked"] = benchmark::Counter(after.surfacesBaked - before.surfacesBaked,
                                               benchmark::Counter::kAvgIterations);
  state.counters["loaded"] = benchmark::Counter(after.surfacesLoaded - before.surfacesLoaded,
                                                benchmark::Counter::kAvgIterations);
}

// A shipped level loaded again (Arg 0 is the level), as the game does for another attempt or
// the next level: the one in play replaced, the level built and its surfaces ready, its first
// frame. Arg 1: 0 bakes every surface (the cache emptied first), 1 reads them from the cache.
void BM_LevelLoad(benchmark::State& state) {
  const bool cached = state.range(1) == 1;
  CacheFolder cache;
  Engine engine(1);
  KorvBaseManager* manager = StartUp(engine) ? engine.scene().FindFirst<KorvBaseManager>() : nullptr;
  if (!manager) {
    state.SkipWithError("the bundled main scene does not load");
    return;
  }
  manager->LoadLevel(static_cast<int>(state.range(0)));
  engine.Step(kFrame);
  const platform::NavigationStats before = NavigationOf(engine);
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      std::filesystem::remove_all(cache.path);
      state.ResumeTiming();
    }
    manager->LoadLevel(static_cast<int>(state.range(0)));
    engine.Step(kFrame);
  }
  CountBakes(state, before, engine);
}
BENCHMARK(BM_LevelLoad)->Apply(EveryShippedLevelBakedAndCached);

// A shipped level's first load in a fresh game: its template read and checked as well (the
// walkway check's bake is the one the level's walkway then reads back).
void BM_LevelFirstLoad(benchmark::State& state) {
  const bool cached = state.range(1) == 1;
  CacheFolder cache;
  std::unique_ptr<Engine> engine;
  KorvBaseManager* manager = nullptr;
  auto startGame = [&] {
    engine = std::make_unique<Engine>(1);
    manager = StartUp(*engine) ? engine->scene().FindFirst<KorvBaseManager>() : nullptr;
    return manager != nullptr;
  };
  if (cached && startGame()) {
    manager->LoadLevel(static_cast<int>(state.range(0)));  // fills the cache
    engine->Step(kFrame);
  }
  int baked = 0, loaded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!startGame()) {
      state.SkipWithError("the bundled main scene does not load");
      return;
    }
    if (!cached) std::filesystem::remove_all(cache.path);
    state.ResumeTiming();
    manager->LoadLevel(static_cast<int>(state.range(0)));
    engine->Step(kFrame);
    baked += NavigationOf(*engine).surfacesBaked;
    loaded += NavigationOf(*engine).surfacesLoaded;
  }
  state.counters["baked"] = benchmark::Counter(baked, benchmark::Counter::kAvgIterations);
  state.counters["loaded"] = benchmark::Counter(loaded, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LevelFirstLoad)->Apply(EveryShippedLevelBakedAndCached);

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
BENCHMARK(BM_LevelFrame)->Apply(bench::EveryShippedLevel)->Unit(benchmark::kMicrosecond);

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
