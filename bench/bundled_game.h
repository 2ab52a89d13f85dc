#pragma once
// The bundled main scene started in a fresh engine, for benchmarks that measure the game itself.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/data_store.h"
#include "platform/engine.h"

namespace bench {

/// Loads the bundled main scene with preferences in memory and runs its first frame; false on
/// any error. beforeLoad runs once the data folders are known, for what must hear the scene start.
inline bool StartBundledGame(platform::Engine& engine, const std::function<void()>& beforeLoad = {}) {
  engine.log().SetEcho(false);
  std::vector<std::filesystem::path> folders{platform::BundledDataFolder()};
  platform::UseDataFolders(engine, folders);
  platform::UseUserStore(engine, ":memory:");
  if (beforeLoad) beforeLoad();
  auto scene = platform::LocateDataFile(folders, "scenes/Main");
  if (!scene) return false;
  std::vector<platform::DataError> errors;
  platform::LoadSceneFile(engine, *scene, errors);
  engine.Step(platform::Engine::kHeadlessDeltaTime);
  return errors.empty();
}

/// How many levels the game ships: Levels/Level_1 .. Level_N of the bundled data.
inline int ShippedLevels() {
  int levels = 0;
  while (std::filesystem::exists(platform::BundledDataFolder() / "Levels" /
                                 ("Level_" + std::to_string(levels + 1) + ".json")))
    ++levels;
  return levels;
}

/// Runs a benchmark once for each shipped level, the level its Arg.
inline void EveryShippedLevel(benchmark::internal::Benchmark* b) {
  for (int level = 1; level <= ShippedLevels(); ++level) b->Arg(level);
}

}  // namespace bench
