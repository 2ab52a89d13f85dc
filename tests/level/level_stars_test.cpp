// A level's stars: its table of stones, what `sling check` says of a table, the stars a win
// earns and the best of each level kept in the preferences.

#include "base/level_stars.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/prefs.h"
#include "tests/flow/game_scene.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

TEST(LevelStars, TheStonesThrownAgainstTheTable) {
  struct Case {
    std::vector<int> table;
    int thrown;
    int stars;
  } cases[] = {
      {{5, 8}, 0, 3}, {{5, 8}, 5, 3},  {{5, 8}, 6, 2}, {{5, 8}, 8, 2},
      {{5, 8}, 9, 1}, {{5, 8}, 40, 1}, {{4, 4}, 4, 3}, {{4, 4}, 5, 1},  // no room for two stars
      {{}, 0, 1},                                                       // a level without a table
  };
  for (const Case& c : cases)
    EXPECT_EQ(StarsForStones(c.table, c.thrown), c.stars) << testing::PrintToString(c.table) << " " << c.thrown;
}

// The best stars of a level stay; a damaged value counts as none and is written over; the
// other keys of the store are left as they were.
TEST(LevelStars, TheStoreKeepsTheBestOfEachLevel) {
  platform::Engine engine;
  engine.log().SetEcho(false);
  auto& prefs = engine.Service<platform::PrefsStore>();
  prefs.SetInt("primaryCurrency", 900);
  prefs.SetInt("levelStars_4", 77);
  struct Step {
    int level, stars;
    int held;  // what the level holds afterwards
  } steps[] = {
      {1, 2, 2}, {1, 1, 2}, {1, 3, 3}, {1, 2, 3},  // a worse win loses nothing
      {4, 1, 1},                                   // 77 was no number of stars
      {2, 0, 0},                                   // nothing to keep
  };
  for (const Step& s : steps) {
    EXPECT_EQ(RecordStars(prefs, s.level, s.stars), s.held) << s.level << " " << s.stars;
    EXPECT_EQ(StoredStars(prefs, s.level), s.held) << s.level << " " << s.stars;
  }
  EXPECT_FALSE(prefs.HasKey("levelStars_2"));
  EXPECT_EQ(prefs.GetInt("primaryCurrency"), 900);
  for (int damaged : {-1, 4, 1 << 30}) {
    prefs.SetInt("levelStars_9", damaged);
    EXPECT_EQ(StoredStars(prefs, 9), 0) << damaged;
  }
}

// The bundled level 1 with its table replaced, checked as `sling check` does.
std::vector<std::string> CheckLevelWithTable(const std::string& table) {
  const fs::path bundled = platform::BundledDataFolder() / "Levels/Level_1.json";
  std::stringstream text;
  text << std::ifstream(bundled).rdbuf();
  std::string level = text.str();
  const std::string field = R"("starStones": [5, 6], )";
  const size_t at = level.find(field);
  if (at == std::string::npos) return {"the bundled level 1 has no table of stars " + field};
  level.replace(at, field.size(), table);
  const fs::path folder = fs::path(::testing::TempDir()) / ("sling_stars_check_" + std::to_string(::getpid()));
  const fs::path path = folder / "Levels/Level_1.json";
  fs::create_directories(path.parent_path());
  std::ofstream(path) << level;
  std::vector<platform::DataError> errors;
  const std::vector<fs::path> folders = {folder, platform::BundledDataFolder()};
  platform::CheckFile(path, folders, errors);
  fs::remove_all(folder);
  std::vector<std::string> out;
  for (const platform::DataError& e : errors) out.push_back(e.ToString());
  return out;
}

TEST(LevelStars, CheckRefusesATableAPlayerCannotMeet) {
  struct Case {
    const char* table;
    const char* error;  // "" when the level is clean
  } cases[] = {
      {R"("starStones": [5, 6], )", ""},
      {R"("starStones": [6, 6], )", ""},
      {"", ""},  // no table: a win is one star
      {R"("starStones": [5], )",
       "starStones: holds two counts of stones, the most for three stars and then for two; "
       "it has 1"},
      {R"("starStones": [3, 5, 8], )", "starStones: holds two counts of stones"},
      {R"("starStones": [0, 6], )", "starStones[0]: is 0; a count of stones is 1 to 1000"},
      {R"("starStones": [5, 1001], )", "starStones[1]: is 1001; a count of stones is 1 to 1000"},
      {R"("starStones": [8, 5], )", "starStones: three stars at up to 8 stones would be easier than two at up to 5"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> errors = CheckLevelWithTable(c.table);
    if (*c.error == 0) {
      EXPECT_THAT(errors, testing::IsEmpty()) << c.table;
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << c.table << testing::PrintToString(errors);
    // The file, the object and the field.
    EXPECT_THAT(errors[0], HasSubstr("Level_1.json")) << c.table;
    EXPECT_THAT(errors[0], HasSubstr("/Level_1: components.LevelManager." + std::string(c.error))) << c.table;
  }
}

// A win earns the stars of the stones thrown in that attempt, kept for the win panel and
// stored with the level it was: not the next one, which the win makes current.
TEST(LevelStars, AWinEarnsTheStarsOfItsAttemptAndStoresTheBest) {
  game_test::GameScene game;
  game.AddLevels({1, 2});
  game.Start();
  struct Attempt {
    int thrown;
    int won, stored;
  } attempts[] = {{7, 2, 2}, {9, 1, 2}, {3, 3, 3}};
  for (const Attempt& a : attempts) {
    KorvBaseManager::currentLevelIndex(game.engine) = 1;
    game.manager->GetLastLevel(false);
    game.level()->starStones = {4, 8};
    EXPECT_EQ(game.level()->stonesThrown, 0) << "a level starts with none thrown";
    game.level()->stonesThrown = a.thrown;
    game.manager->WinState();
    EXPECT_EQ(GameSession::Of(game.engine).wonStars, a.won) << a.thrown;
    EXPECT_EQ(StoredStars(game.prefs(), 1), a.stored) << a.thrown;
    EXPECT_EQ(StoredStars(game.prefs(), 2), 0) << a.thrown;
  }
}

}  // namespace
