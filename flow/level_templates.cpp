/*
 * Turns level numbers into templates, falling back to level 1 for a number without one, and finds
 * the number that follows.
 */
#include "flow/level_templates.h"

#include <limits>

#include "base/names.h"
#include "level/level_manager.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/resources.h"

std::string LevelTemplatePath(int levelNumber) {
  return std::string(names::path::kLevelTemplatePrefix) + std::to_string(levelNumber);
}

// Callers should go on with the number in the result: asking for 57 when only level 1 can be found
// returns 1.
std::optional<LevelTemplate> FindLevelTemplate(platform::Engine& engine, int levelNumber) {
  auto& loader = engine.Service<platform::ResourceLoader>();
  if (auto tree = loader.LoadTemplate(LevelTemplatePath(levelNumber))) return LevelTemplate{levelNumber, tree};
  // When level 1 itself was asked for, a second try would only repeat the failed load.
  if (levelNumber != 1) {
    engine.log().Warning("no level template '" + LevelTemplatePath(levelNumber) + "'; loading level 1");
    if (auto tree = loader.LoadTemplate(LevelTemplatePath(1))) return LevelTemplate{1, tree};
  }
  engine.log().Error("no level template '" + LevelTemplatePath(1) + "'; no level can be played");
  return std::nullopt;
}

SLING_TEMPLATE_CHECK(LevelRoot, names::path::kLevelsFolder) {
  if (!root.GetComponent<LevelManager>()) check.Error("", "a level template needs a LevelManager on its root");
}

// Loading the next template serves as the test for it, with no warning logged here. A gap ends the
// run: with levels 1 to 5 and 7, the number after 5 is 1.
int NextLevelNumber(platform::Engine& engine, int levelNumber) {
  // A stored number can be anything; past the largest one there is no template either.
  if (levelNumber == std::numeric_limits<int>::max()) return 1;
  auto& loader = engine.Service<platform::ResourceLoader>();
  return loader.LoadTemplate(LevelTemplatePath(levelNumber + 1)) ? levelNumber + 1 : 1;
}
