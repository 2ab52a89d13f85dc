#pragma once
// The bundled main scene started in a fresh engine, for benchmarks that measure the game itself.

#include <filesystem>
#include <vector>

#include "platform/data.h"
#include "platform/data_store.h"
#include "platform/engine.h"

namespace bench {

/// Loads the bundled main scene with preferences in memory and runs its first frame; false on
/// any error.
inline bool StartBundledGame(platform::Engine& engine) {
  engine.log().SetEcho(false);
  std::vector<std::filesystem::path> folders{platform::BundledDataFolder()};
  platform::UseDataFolders(engine, folders);
  platform::UseUserStore(engine, ":memory:");
  auto scene = platform::LocateDataFile(folders, "scenes/Main");
  if (!scene) return false;
  std::vector<platform::DataError> errors;
  platform::LoadSceneFile(engine, *scene, errors);
  engine.Step(platform::Engine::kHeadlessDeltaTime);
  return errors.empty();
}

}  // namespace bench
