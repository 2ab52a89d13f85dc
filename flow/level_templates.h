#pragma once
// Level templates by number: "Levels/Level_" followed by the number in decimal.

#include <memory>
#include <optional>
#include <string>

#include "platform/scene.h"

namespace platform {
class Engine;
}

/// "Levels/Level_12" for 12.
std::string LevelTemplatePath(int levelNumber);

struct LevelTemplate {
  int levelNumber;
  std::shared_ptr<const platform::Template> tree;
};

/// The template of that level. A number without one (a stored number from older data) falls
/// back to level 1 with a warning; nothing, with an error, when level 1 is missing too.
std::optional<LevelTemplate> FindLevelTemplate(platform::Engine& engine, int levelNumber);

/// The number played after levelNumber: the next one when its template exists, else 1.
int NextLevelNumber(platform::Engine& engine, int levelNumber);
