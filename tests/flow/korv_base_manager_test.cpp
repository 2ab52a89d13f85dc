/*
 * Drives KorvBaseManager through start-up, loading and the end of a level, and checks what it
 * leaves in the stored preferences, the analytics, the trace, the interface and the scene.
 * Templates and preferences are registered before Start(), listeners after it, since the manager
 * does not exist earlier. GetLastLevel(false) begins an attempt that WinState() or FailState()
 * ends. Two numbers run side by side: LastLevelIndex picks the level to load, while
 * playedLevelCount numbers the analytics events.
 */
#include "flow/korv_base_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "enemies/dead_insect.h"
#include "platform/analytics.h"
#include "tests/flow/game_scene.h"

namespace {

using game_test::GameScene;
using game_test::MakeLevel;
using platform::Subscription;
using State = KorvBaseManager::GameStates;
using testing::ElementsAre;
using testing::HasSubstr;
using Strings = std::vector<std::string>;

// Counts lines equal to text as a whole; a line that merely contains it is left out.
int Count(const Strings& lines, std::string_view text) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

// With nothing stored the level is 1 but the played count is 0, hence LevelStarted_0 for level 1.
// Start-up alone shows the level number and sends no analytics; those begin with GetLastLevel.
TEST(GameStart, FirstStartOnEmptyPreferencesPlaysLevelOneAsStartZero) {
  GameScene game;
  game.AddLevels({1, 2});
  int menus = 0, gameplays = 0;
  game.Start();
  game.Step();
  // The start-up ran in Start() and the first frame; its hooks are wired in the data, so
  // listen after.
  Subscription countMenus = game.manager->mainMenuEvent.AddListener([&] { ++menus; });
  Subscription countGameplays = game.manager->gameplayEvent.AddListener([&] { ++gameplays; });

  auto& app = game.engine.app();
  EXPECT_EQ(app.vSyncCount, 0);
  EXPECT_EQ(app.targetFrameRate, 60);
  EXPECT_FALSE(app.multiTouchEnabled);
  EXPECT_TRUE(game.engine.Service<platform::AnalyticsService>().initialized());
  EXPECT_THAT(game.Events("social"), ElementsAre("initialised"));
  EXPECT_EQ(KorvBaseManager::currentLevelIndex(game.engine), 1);
  EXPECT_EQ(game.ui->levelTxt->text, "LEVEL 1");
  EXPECT_TRUE(game.Events("analytics").empty());

  game.ClearTrace();
  // Switched off so that the last check can tell that the load switches it on again.
  game.roadCamera->gameObject().SetActive(false);
  // false goes straight into play, so the menu event must stay silent; true would lead to the main
  // menu.
  game.manager->GetLastLevel(false);
  EXPECT_THAT(game.Events("analytics"), ElementsAre("start LevelStarted_0"));
  EXPECT_THAT(game.Events("prefs"), ElementsAre("LastLevelIndex=1"));
  EXPECT_THAT(game.Events("state"), ElementsAre("Play"));
  // The level starts inside the load, before the load reports itself.
  EXPECT_THAT(game.Events("log"), ElementsAre("OnStart", "first", "Load Level"));
  EXPECT_EQ(gameplays, 1);
  EXPECT_EQ(menus, 0);
  ASSERT_NE(game.level(), nullptr);
  EXPECT_EQ(game.level()->gameObject().name, "Level_1");
  EXPECT_TRUE(game.roadCamera->gameObject().activeSelf());
}

TEST(GameStart, TheInterfaceAndTheManagersMeetWhicheverComesFirstInTheScene) {
  for (bool managersFirst : {false, true}) {
    SCOPED_TRACE(managersFirst ? "managers first" : "interface first");
    GameScene game({.managersFirst = managersFirst});
    game.AddLevels({1, 2, 3});
    game.prefs().SetInt("LastLevelIndex", 3);
    game.Start();
    // Created after the manager in both orders, like an interface subscribing on creation.
    int menus = 0;
    Subscription countMenus = game.manager->mainMenuEvent.AddListener([&] { ++menus; });
    // The menu event comes in this first frame, late enough for a listener that subscribed after
    // the scene was built.
    game.Step();
    EXPECT_EQ(game.ui->levelTxt->text, "LEVEL 3");
    EXPECT_EQ(menus, 1);
    EXPECT_THAT(game.Events("error"), testing::IsEmpty());
  }
}

TEST(GameStart, ReadsStoredProgress) {
  GameScene game;
  game.AddLevels({1, 2, 3});
  // Different values show which one is used where: 3 picks the level and its text, 12 numbers the
  // analytics event.
  game.prefs().SetInt("LastLevelIndex", 3);
  game.prefs().SetInt("playedLevelCount", 12);
  game.Start();
  game.Step();
  EXPECT_EQ(game.ui->levelTxt->text, "LEVEL 3");
  game.ClearTrace();
  game.manager->GetLastLevel(false);
  EXPECT_THAT(game.Events("analytics"), ElementsAre("start LevelStarted_12"));
  EXPECT_EQ(game.level()->gameObject().name, "Level_3");
}

// With k levels completed, play level 2 of 1..3, end it one way, then start again.
struct EndCase {
  const char* name;
  bool isLastLevel;
  bool win;
  Strings analytics;   // start, end, next start
  Strings prefsAtEnd;  // writes made by the end
  int nextLevel;
  State state;
};

// Starting from level 2 with k = 4 played, a win raises the count to 5 and the number to 3. An
// ordinary fail writes nothing, so the same level is started again as 4. A fail on a last level
// moves on as a win does, to 5 and level 3, but stores no stars and still ends in State::Fail.
TEST(LevelEnd, CountsAndNumbersAcrossWinFailAndLastLevelFail) {
  const int k = 4;
  const EndCase cases[] = {
      {"win",
       false,
       true,
       {"start LevelStarted_4", "complete LevelCompleted_4", "start LevelStarted_5"},
       {"levelStars_2=1", "playedLevelCount=5", "LastLevelIndex=3"},  // the won level's stars first
       3,
       State::Win},
      {"ordinary fail",
       false,
       false,
       {"start LevelStarted_4", "fail LevelFailed_4", "start LevelStarted_4"},
       {},
       2,
       State::Fail},
      {"last-level fail",
       true,
       false,
       {"start LevelStarted_4", "fail LevelFailed_4", "start LevelStarted_5"},
       {"playedLevelCount=5", "LastLevelIndex=3"},
       3,
       State::Fail},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameScene game;
    game.AddLevel(MakeLevel(1, {{1}}));
    game.AddLevel(MakeLevel(2, {{1}}, c.isLastLevel));
    game.AddLevel(MakeLevel(3, {{1}}));
    game.prefs().SetInt("LastLevelIndex", 2);
    game.prefs().SetInt("playedLevelCount", k);
    game.Start();
    int wins = 0, fails = 0;
    Subscription countWins = game.manager->winEvent.AddListener([&] { ++wins; });
    Subscription countFails = game.manager->failEvent.AddListener([&] { ++fails; });

    game.manager->GetLastLevel(false);
    game.Step();
    // The load has written preferences and a state of its own. Cutting the trace at this length
    // leaves just what the end of the level recorded.
    size_t before = game.trace.size();
    if (c.win)
      game.manager->WinState();
    else
      game.manager->FailState();
    game.trace.erase(game.trace.begin(), game.trace.begin() + static_cast<long>(before));
    EXPECT_EQ(game.Events("prefs"), c.prefsAtEnd);
    EXPECT_EQ(game.manager->gameState, c.state);
    EXPECT_THAT(game.Events("state"), ElementsAre(platform::Registry::Global().NameOf(c.state)));
    EXPECT_EQ(wins, c.win ? 1 : 0);
    EXPECT_EQ(fails, c.win ? 0 : 1);
    EXPECT_EQ(KorvBaseManager::currentLevelIndex(game.engine), c.nextLevel);

    game.manager->GetLastLevel(false);
    EXPECT_EQ(game.level()->gameObject().name, "Level_" + std::to_string(c.nextLevel));
    // Read from the analytics service, since the trace has lost its beginning: the list must hold
    // the first start, the end and the next start.
    Strings all;
    for (const auto& e : game.engine.Service<platform::AnalyticsService>().events())
      all.push_back(std::string(platform::ProgressionStatusName(e.status)) + " " + e.name);
    EXPECT_EQ(all, c.analytics);
  }
}

TEST(LevelEnd, NumberingWrapsAtTheFirstMissingTemplate) {
  GameScene game;
  // Numbers go up by one until a template is missing. After 3 comes 4, which does not exist, so
  // the number returns to 1 and the gap is not skipped to reach 5. After 5 it is 6 that is
  // missing, with the same result.
  game.AddLevels({1, 2, 3, 5});
  game.prefs().SetInt("LastLevelIndex", 3);
  game.Start();
  game.manager->GetLastLevel(false);
  game.manager->WinState();
  EXPECT_EQ(KorvBaseManager::currentLevelIndex(game.engine), 1);
  EXPECT_EQ(game.prefs().GetInt("LastLevelIndex"), 1);

  // Level 5 is reached only by asking for it.
  game.manager->LoadLevel(5);
  EXPECT_EQ(game.level()->gameObject().name, "Level_5");
  EXPECT_EQ(game.ui->levelTxt->text, "LEVEL 5");
  game.manager->WinState();
  EXPECT_EQ(game.prefs().GetInt("LastLevelIndex"), 1);

  // A stored number at the very top has no successor either.
  GameScene top;
  top.AddLevels({1});
  top.prefs().SetInt("LastLevelIndex", std::numeric_limits<int>::max());
  top.Start();
  top.manager->WinState();
  EXPECT_EQ(KorvBaseManager::currentLevelIndex(game.engine), 1);
}

TEST(LevelEnd, ThePlayedCountHoldsAtTheLargest32BitValue) {
  GameScene game;
  game.AddLevels({1, 2});
  game.prefs().SetInt("playedLevelCount", std::numeric_limits<int>::max() - 1);
  game.Start();
  // The first win takes the count from 2147483646 to 2147483647 and the second must leave it
  // there, as one more would overflow an int. Each win needs its own load, because an attempt that
  // has ended ignores a further WinState().
  for (int win = 0; win < 2; ++win) {
    game.manager->GetLastLevel(false);
    game.manager->WinState();
  }
  game.ClearTrace();
  game.manager->GetLastLevel(false);
  EXPECT_THAT(game.Events("analytics"), ElementsAre("start LevelStarted_2147483647"));
  EXPECT_EQ(game.prefs().GetInt("playedLevelCount"), std::numeric_limits<int>::max());
}

// The last bullet that also kills the last insect, or a second blast, does not end the same
// attempt twice.
TEST(LevelEnd, AnAttemptEndsOnlyOnce) {
  struct Case {
    const char* name;
    bool firstWin, secondWin;
  };
  for (Case c : {Case{"win then fail", true, false}, Case{"fail then win", false, true},
                 Case{"fail twice", false, false}, Case{"win twice", true, true}}) {
    SCOPED_TRACE(c.name);
    GameScene game;
    game.AddLevels({1, 2});
    game.Start();
    int ends = 0;
    Subscription countWins = game.manager->winEvent.AddListener([&] { ++ends; });
    Subscription countFails = game.manager->failEvent.AddListener([&] { ++ends; });
    game.manager->GetLastLevel(false);
    auto end = [&](bool win) { win ? game.manager->WinState() : game.manager->FailState(); };
    end(c.firstWin);
    State state = game.manager->gameState;
    int stored = game.prefs().GetInt("playedLevelCount");
    game.ClearTrace();

    // The second end may leave nothing but a log line, and that names the ignored call, not the
    // one that ended the attempt.
    end(c.secondWin);
    EXPECT_TRUE(game.Events("analytics").empty());
    EXPECT_TRUE(game.Events("prefs").empty());
    EXPECT_TRUE(game.Events("state").empty());
    // A stone still in flight after the end meets this in ordinary play: a plain line.
    EXPECT_TRUE(game.Events("warning").empty());
    EXPECT_THAT(game.Events("log"), Contains(HasSubstr(c.secondWin ? "WinState ignored" : "FailState ignored")));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(game.manager->gameState, state);
    EXPECT_EQ(game.prefs().GetInt("playedLevelCount"), stored);

    // The next load opens a new attempt.
    game.manager->GetLastLevel(false);
    // The same call that was ignored before now counts, which brings the total to two.
    end(c.secondWin);
    EXPECT_EQ(ends, 2);
  }
}

// A stored number whose template is gone (older data) plays level 1.
TEST(LevelLoad, MissingTemplateFallsBackToLevelOne) {
  GameScene game;
  game.AddLevels({1, 2});
  game.prefs().SetInt("LastLevelIndex", 7);
  game.Start();
  int gameplays = 0;
  Subscription countGameplays = game.manager->gameplayEvent.AddListener([&] { ++gameplays; });
  game.ClearTrace();
  // Level 7 is not registered: one warning names it, level 1 is loaded instead, and the stored
  // number is rewritten to 1, so that the next start does not look for 7 again.
  game.manager->GetLastLevel(false);
  ASSERT_EQ(game.Events("warning").size(), 1u);
  EXPECT_THAT(game.Events("warning")[0], HasSubstr("Levels/Level_7"));
  ASSERT_NE(game.level(), nullptr);
  EXPECT_EQ(game.level()->gameObject().name, "Level_1");
  EXPECT_EQ(KorvBaseManager::currentLevelIndex(game.engine), 1);
  EXPECT_THAT(game.Events("prefs"), ElementsAre("LastLevelIndex=1"));
  EXPECT_EQ(game.ui->levelTxt->text, "LEVEL 1");
  EXPECT_THAT(game.Events("analytics"), ElementsAre("start LevelStarted_0"));
  EXPECT_EQ(gameplays, 1);
}

// No template is registered, so the fallback fails too: a warning for level 7, then an error for
// level 1, and the manager is left in the main menu. Preferences are not written, so the stored 7
// stays. The closing Step runs a frame with no level loaded.
TEST(LevelLoad, NoLevelOneEitherStaysInTheMainMenu) {
  GameScene game;
  game.prefs().SetInt("LastLevelIndex", 7);
  game.Start();
  int gameplays = 0, menus = 0;
  Subscription countGameplays = game.manager->gameplayEvent.AddListener([&] { ++gameplays; });
  Subscription countMenus = game.manager->mainMenuEvent.AddListener([&] { ++menus; });
  game.ClearTrace();
  game.manager->GetLastLevel(false);
  EXPECT_EQ(game.Events("warning").size(), 1u);
  ASSERT_EQ(game.Events("error").size(), 1u);
  EXPECT_THAT(game.Events("error")[0], HasSubstr("Levels/Level_1"));
  EXPECT_EQ(game.level(), nullptr);
  EXPECT_EQ(game.manager->gameState, State::Main);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(gameplays, 0);
  EXPECT_TRUE(game.Events("analytics").empty());
  EXPECT_TRUE(game.Events("prefs").empty());
  game.Step();
}

TEST(LevelLoad, ReplacesTheLevelAtOnceAndReportsIt) {
  GameScene game;
  game.AddLevels({1, 2});
  game.Start();
  int destroyed = 0;
  Subscription countDestroyed = game.manager->destroyLevelEvent.AddListener([&] { ++destroyed; });
  game.manager->LoadLevel(1);
  EXPECT_EQ(destroyed, 0);  // nothing to replace yet
  // A Ref turns false once its object is destroyed, so it can tell when the old level goes.
  platform::Ref<LevelManager> first = game.level();

  game.manager->LoadLevel(1);  // the same number: a fresh instance
  EXPECT_FALSE(first);         // gone within the call, not at the end of the frame
  EXPECT_EQ(destroyed, 1);
  ASSERT_NE(game.level(), nullptr);
  EXPECT_EQ(game.level()->gameObject().name, "Level_1");
  // The replaced level no longer answers the load.
  EXPECT_EQ(Count(game.Events("log"), "OnStart"), 2);
}

TEST(LevelLoad, TemplateFormKeepsTheNumberAndReplacesAtTheEndOfTheFrame) {
  GameScene game;
  game.AddLevels({1, 2});
  game.Start();
  game.manager->GetLastLevel(false);
  platform::Ref<LevelManager> first = game.level();
  game.ClearTrace();

  auto other = MakeLevel(9, {{2}});
  // This form takes the template itself, which was never registered, and leaves out what the
  // number form adds: no "Load Level" line, no analytics start, and the stored number stays 1
  // although the level is Level_9. The old level lives until the frame ends, so both levels answer
  // and OnStart is logged twice.
  game.manager->LoadLevel(other);
  EXPECT_TRUE(first);  // until the frame ends; it still hears this load
  EXPECT_EQ(Count(game.Events("log"), "OnStart"), 2);
  EXPECT_EQ(Count(game.Events("log"), "Load Level"), 0);
  EXPECT_TRUE(game.Events("analytics").empty());
  EXPECT_THAT(game.Events("prefs"), ElementsAre("LastLevelIndex=1"));
  EXPECT_EQ(game.level()->gameObject().name, "Level_9");
  game.Step();
  EXPECT_FALSE(first);
  EXPECT_EQ(game.manager->gameState, State::Play);
}

TEST(LevelLoad, MainMenuRemovesCorpsesButKeepsTheLevel) {
  GameScene game;
  game.AddLevels({1});
  game.Start();
  game.manager->GetLastLevel(false);
  game.manager->WinState();
  std::vector<platform::Ref<DeadInsect>> corpses;
  for (int i = 0; i < 2; ++i) {
    auto& corpse = game.engine.scene().CreateObject("Corpse").AddComponent<DeadInsect>();
    corpses.push_back(&corpse);
    KorvBaseManager::deadInsectsList(game.engine).push_back(&corpse);
  }
  game.ClearTrace();
  game.manager->GetLastLevel(true);
  // The list is emptied at once while the objects wait for the end of the frame, which is why the
  // Refs are checked before and after the Step.
  EXPECT_TRUE(KorvBaseManager::deadInsectsList(game.engine).empty());
  EXPECT_TRUE(corpses[0]);  // destruction takes effect at the end of the frame
  game.Step();
  EXPECT_FALSE(corpses[0]);
  EXPECT_FALSE(corpses[1]);
  // Going to the menu does not unload the level that was just won.
  EXPECT_NE(game.level(), nullptr);
  EXPECT_EQ(game.manager->gameState, State::Main);
  EXPECT_THAT(game.Events("state"), ElementsAre("Main"));
  EXPECT_TRUE(game.Events("analytics").empty());
}

TEST(LevelLoad, EmptySceneReferencesAreReportedAndSkipped) {
  GameScene game({.withManager = true, .withHub = false, .withUi = false});
  game.AddLevels({1});
  game.Start();
  game.manager->GetLastLevel(false);
  game.Step();
  ASSERT_NE(game.level(), nullptr);
  // Errors since Start() are included, and Contains allows for others beside the three named. A
  // missing reference does not stop the load: the level is there and the state is Play.
  Strings errors = game.Events("error");
  EXPECT_THAT(errors, testing::Contains("KorvBaseManager: no UIManager in the scene"));
  EXPECT_THAT(errors, testing::Contains("KorvBaseManager: no GameController in the scene"));
  EXPECT_THAT(errors, testing::Contains("LevelManager: no GameController in the scene"));
  EXPECT_EQ(game.manager->gameState, State::Play);
}

// Each case clears one reference and expects an error naming the reporter and the field, with the
// load still reaching Play. fpsCharacter appears twice because both KorvBaseManager and
// LevelManager report it, which is also why the errors are matched with Contains and not as an
// exact list.
TEST(LevelLoad, EachEmptyHubReferenceIsNamedAndTheLoadGoesOn) {
  struct Case {
    const char* error;
    void (*clear)(GameScene&);
  };
  const Case cases[] = {
      {"KorvBaseManager: GameController.fpsCharacter is not set", [](GameScene& g) { g.hub->fpsCharacter.reset(); }},
      {"LevelManager: GameController.fpsCharacter is not set", [](GameScene& g) { g.hub->fpsCharacter.reset(); }},
      {"KorvBaseManager: GameController.fpsCC is not set", [](GameScene& g) { g.hub->fpsCC.reset(); }},
      {"KorvBaseManager: CameraController.followObject is not set", [](GameScene& g) { g.aim->followObject.reset(); }},
      {"KorvBaseManager: GameController.fpsMode is not set", [](GameScene& g) { g.hub->fpsMode.reset(); }},
      {"KorvBaseManager: GameController.fpsRoadCamera is not set", [](GameScene& g) { g.hub->fpsRoadCamera.reset(); }},
      {"KorvBaseManager: GameController.fpsGun is not set", [](GameScene& g) { g.hub->fpsGun.reset(); }},
      {"KorvBaseManager: GameController.slingController is not set",
       [](GameScene& g) { g.hub->slingController.reset(); }},
      {"KorvBaseManager: UIManager.levelTxt is not set", [](GameScene& g) { g.ui->levelTxt.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    GameScene game;
    game.AddLevels({1});
    game.Start();
    // Cleared after Start(), so the scene is built whole and it is the load that meets the gap.
    c.clear(game);
    game.ClearTrace();
    game.manager->GetLastLevel(false);
    game.Step();
    EXPECT_THAT(game.Events("error"), testing::Contains(c.error));
    EXPECT_THAT(game.Events("log"), testing::IsSupersetOf({"OnStart", "Load Level"}));
    EXPECT_EQ(game.manager->gameState, State::Play);
  }
}

TEST(LevelLoad, TemplateFormWithoutATemplateLeavesTheLevel) {
  GameScene game;
  game.AddLevels({1});
  game.Start();
  game.manager->GetLastLevel(false);
  platform::Ref<LevelManager> level = game.level();
  game.ClearTrace();
  // The typed empty pointer selects the template form of LoadLevel. The Step that follows would
  // complete a removal due at the end of the frame, so the level being there afterwards shows that
  // none was started.
  game.manager->LoadLevel(std::shared_ptr<const platform::Template>());
  game.Step();
  EXPECT_THAT(game.Events("error"), ElementsAre(HasSubstr("LoadLevel was given no level template")));
  EXPECT_TRUE(level);
  EXPECT_EQ(game.level(), level.get());
  EXPECT_TRUE(game.Events("state").empty());
}

}  // namespace
