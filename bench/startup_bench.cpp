// Start-up and level load over the bundled data: the main scene read, checked and built, its
// first frame run; then each bundled level template loaded in turn (the previous one replaced,
// the station's surfaces baked for navigation) and its first frame run.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "flow/korv_base_manager.h"
#include "platform/data.h"
#include "platform/data_store.h"
#include "platform/engine.h"

namespace {

using platform::Engine;

constexpr float kFrame = Engine::kHeadlessDeltaTime;

// The bundled main scene in a fresh engine with preferences in memory; false on any error.
bool StartUp(Engine& engine) {
  engine.log().SetEcho(false);
  std::vector<std::filesystem::path> folders{platform::BundledDataFolder()};
  platform::UseDataFolders(engine, folders);
  platform::UseUserStore(engine, ":memory:");
  auto scene = platform::LocateDataFile(folders, "scenes/Main");
  if (!scene) return false;
  std::vector<platform::DataError> errors;
  platform::LoadSceneFile(engine, *scene, errors);
  engine.Step(kFrame);
  return errors.empty();
}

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

}  // namespace

BENCHMARK_MAIN();
