#pragma once
// The bundled main scene loaded for a test, over the data folders it names.

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/data.h"
#include "platform/engine.h"

namespace test {

/// Makes `folders` the engine's data folders (searched first to last) and loads the bundled
/// main scene; each load error fails the test. True when it loaded without one.
inline bool LoadMainScene(platform::Engine& engine,
                          std::vector<std::filesystem::path> folders = {platform::BundledDataFolder()}) {
  platform::UseDataFolders(engine, std::move(folders));
  std::vector<platform::DataError> errors;
  platform::LoadSceneFile(engine, platform::BundledDataFolder() / "scenes/Main.json", errors);
  for (const platform::DataError& e : errors) ADD_FAILURE() << e.ToString();
  return errors.empty();
}

}  // namespace test
