/*
 * Checks GameManagerYedek in a scene without interface, hub or game-state manager, which Spare
 * sets up from a list of level numbers. The tests load levels from the registered templates and
 * follow the stored level number, the events raised and the level objects left in the scene.
 */
#include "flow/game_manager_yedek.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/flow/game_scene.h"

namespace {

using game_test::MakeLevel;
using platform::Subscription;
using testing::HasSubstr;

struct Spare {
  explicit Spare(std::initializer_list<int> levels) {
    for (int n : levels) game.AddLevel(MakeLevel(n, {{1}}));
    // No game-state manager: levels are plain templates here.
    manager = &game.engine.scene().CreateObject("Spare").AddComponent<GameManagerYedek>();
  }
  std::string LoadedName() const { return manager->currentLevel ? manager->currentLevel->name : ""; }

  game_test::GameScene game{{.withManager = false, .withHub = false, .withUi = false}};
  GameManagerYedek* manager = nullptr;
};

TEST(SpareManager, EmptyPreferencesAskForLevelZero) {
  {
    Spare s({0, 1});
    s.manager->GetLastLevel();
    EXPECT_EQ(s.LoadedName(), "Level_0");
  }
  {
    // Without a Level_0 template one warning names the missing path and level 1 is loaded in its
    // place.
    Spare s({1});
    s.manager->GetLastLevel();
    ASSERT_EQ(s.game.Events("warning").size(), 1u);
    EXPECT_THAT(s.game.Events("warning")[0], HasSubstr("Levels/Level_0"));
    EXPECT_EQ(s.LoadedName(), "Level_1");
  }
}

// Only levels 1 and 2 exist, so the number after 2 wraps to 1. The listener reads 2 because
// winEvent is raised before the number changes.
TEST(SpareManager, WinStoresTheNextNumberAfterTellingListeners) {
  Spare s({1, 2});
  s.manager->LoadLevel(2);
  int seen = -1;
  Subscription listen = s.manager->winEvent.AddListener(
      [&] { seen = GameManagerYedek::currentLevelIndex(s.game.engine); });
  s.manager->WinState();
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(GameManagerYedek::currentLevelIndex(s.game.engine), 1);
  EXPECT_EQ(s.game.prefs().GetInt("LastLevelIndex"), 1);
  // The game-state manager's number is its own.
  EXPECT_EQ(KorvBaseManager::currentLevelIndex(s.game.engine), 0);
}

TEST(SpareManager, TwoLoadsInAFrameLeaveOnlyTheLast) {
  Spare s({1, 2, 3});
  s.manager->LoadLevel(1);
  s.game.Step();
  int destroyed = 0;
  Subscription listen = s.manager->destroyLevelEvent.AddListener([&] { ++destroyed; });
  // The first call replaces level 1 and the second replaces level 2 within the same frame, hence
  // two destroy events.
  s.manager->LoadLevel(2);
  s.manager->LoadLevel(3);
  EXPECT_EQ(destroyed, 2);
  s.game.Step();
  std::vector<std::string> roots;
  for (auto* root : s.game.engine.scene().roots())
    if (root->name.starts_with("Level_")) roots.push_back(root->name);
  EXPECT_EQ(roots, std::vector<std::string>{"Level_3"});
  EXPECT_EQ(s.game.prefs().GetInt("LastLevelIndex"), 3);
}

}  // namespace
