// The bundled interface in a game: the win panel's stars, the fail panel's words, the pause
// panel's buttons, and the flash of an enemy's shot on the player.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/korv_base_manager.h"
#include "level/level_manager.h"
#include "platform/physics.h"
#include "tests/app/scripted_game.h"
#include "tests/frames.h"
#include "platform/prefs.h"
#include "ui/damage_manager.h"
#include "ui/star_row.h"
#include "ui/ui_manager.h"
#include "weapon/bullet.h"

namespace {

using State = GameFlow::GameStates;
using testing::ElementsAreArray;
using testing::StartsWith;

struct BundledGame : test::ScriptedGame {
  BundledGame(int level, const std::string& script) : ScriptedGame({platform::BundledDataFolder()}, level, script) {
    ui = UIManager::Instance(engine);
    manager = KorvBaseManager::Instance(engine);
  }
  // Frames of the run, whose clock may stand still.
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      runner->RunDue(test::kFrame);
      engine.Step(test::kFrame);
    }
  }
  std::vector<std::string> ActivePanels() const {
    std::vector<std::string> out;
    for (auto* panel : {&ui->startPanel, &ui->gameplayPanel, &ui->winPanel, &ui->failPanel, &ui->pausePanel})
      if ((*panel)->activeSelf()) out.push_back((*panel)->name);
    return out;
  }
  // What happened from frame `from` on, of the kinds that start so ("panel: ", "state: ").
  std::vector<std::string> EventsFrom(int64_t from, const std::string& kind) const {
    std::vector<std::string> out;
    for (const test::TracedEvent& e : events)
      if (e.frame >= from && e.what.starts_with(kind)) out.push_back(e.what.substr(kind.size()));
    return out;
  }

  UIManager* ui = nullptr;
  KorvBaseManager* manager = nullptr;
};

// Level 1 asks for at most 5 stones for three stars and 6 for two. The stars pop up in turn as
// the win panel shows, the rest stay dim, and the level keeps them.
TEST(WinPanel, RevealsTheStarsOfTheStonesThrownOneAfterAnother) {
  struct Case {
    std::string script;
    int thrownBefore;  // stones counted in before the win, beside the script's
    int thrown, stars;
  } cases[] = {
      {"at 1.0 call Gun.Shoot\nat 1.05 call Gun.Shoot\n", 0, 2, 3},
      {"", 6, 6, 2},
      {"", 12, 12, 1},
  };
  for (const Case& c : cases) {
    BundledGame game(1, c.script + "at 1.2 call KorvBaseManager.WinState\n");
    game.RunUntil(1.1);
    LevelManager* level = LevelManager::Current(game.engine);
    ASSERT_TRUE(level);
    level->stonesThrown += c.thrownBefore;
    game.RunUntil(2.25);  // the panel shows 1 s after the win
    ASSERT_THAT(game.ActivePanels(), ElementsAreArray({"WinPanel"})) << c.thrown;
    EXPECT_EQ(level->stonesThrown, c.thrown);
    StarRow* row = game.engine.scene().Find("/UI/WinPanel/Card/Stars")->GetComponent<StarRow>();
    ASSERT_TRUE(row);
    const auto stars = row->transform().children();
    ASSERT_EQ(stars.size(), 3u);
    EXPECT_LT(stars[0]->localScale().x, 1) << "the first star is popping up";
    if (c.stars > 1) {
      EXPECT_EQ(stars[c.stars - 1]->localScale().x, 0) << "the last star earned waits its turn";
    }
    game.RunUntil(3.5);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(stars[k]->localScale().x, 1) << c.thrown << " star " << k;
      EXPECT_EQ(stars[k]->gameObject().GetComponent<platform::UiImage>()->color,
                k < c.stars ? row->earnedColor : row->missedColor)
          << c.thrown << " star " << k;
    }
    EXPECT_EQ(game.engine.Service<platform::PrefsStore>().GetInt("levelStars_1"), c.stars);
    EXPECT_THAT(game.Problems(), testing::IsEmpty());
  }
}

// Six stones thrown at once from 1 s on: the last one fails the level.
std::string ThrowEveryStone() {
  std::string script;
  for (int shot = 0; shot < 6; ++shot) script += "at " + std::to_string(1.0 + 0.05 * shot) + " call Gun.Shoot\n";
  return script;
}

TEST(FailPanel, SaysWhatFailedTheLevel) {
  struct Case {
    const char* what;
    int level;
    std::string script;
    const char* words;
  } cases[] = {
      {"a failure that names no cause", 1, "at 1.0 call KorvBaseManager.FailState\n", "The rats got away."},
      {"the fuel can", 5, "at 1.0 call ExplosiveFail.Explode\n", "A fuel can went off!"},
      {"the last stone", 1, ThrowEveryStone(), "Out of stones!"},
      // The last stone ended the attempt; the can that goes off after it changes nothing.
      {"the can after the last stone", 5, ThrowEveryStone() + "at 1.6 call ExplosiveFail.Explode\n", "Out of stones!"},
  };
  for (const Case& c : cases) {
    BundledGame game(c.level, c.script);
    game.RunUntil(4.0);
    EXPECT_THAT(game.ActivePanels(), ElementsAreArray({"FailPanel"})) << c.what;
    ASSERT_TRUE(game.ui->failCauseText) << c.what;
    EXPECT_THAT(game.ui->failCauseText->text, StartsWith(c.words)) << c.what;
    EXPECT_THAT(game.Problems(), testing::IsEmpty()) << c.what;
  }
}

// Closing the pause leaves every panel off; the button that closed it shows what comes next,
// and the clock runs again whichever it was.
TEST(PausePanel, EachButtonClosesThePauseAndGoesOnItsOwnWay) {
  struct Case {
    const char* button;
    std::vector<std::string> panels;  // shown from the click on
    const char* active;
    bool restarted;
  } cases[] = {
      {"Resume", {"none", "gameplay"}, "GameplayPanel", false},
      {"Restart", {"none", "gameplay"}, "GameplayPanel", true},
      {"Menu", {"none", "start"}, "StartPanel", false},
  };
  for (const Case& c : cases) {
    BundledGame game(1, "at 3.5 click /UI/GameplayPanel/Pause\nat 4.0 click /UI/PausePanel/Card/" +
                            std::string(c.button) + "\n");
    game.RunUntil(3.5);
    game.RunFrames(12);
    EXPECT_THAT(game.ActivePanels(), ElementsAreArray({"PausePanel"})) << c.button;
    EXPECT_EQ(game.engine.time().timeScale, 0) << c.button;
    const platform::Ref<LevelState> level = GameSession::Of(game.engine).currentLevel;
    const int64_t clicked = game.engine.time().frameCount;
    game.RunFrames(40);  // the click comes at 4 s on the run's own clock
    EXPECT_EQ(game.EventsFrom(clicked, "panel: "), c.panels) << c.button;
    EXPECT_THAT(game.ActivePanels(), ElementsAreArray({c.active})) << c.button;
    EXPECT_EQ(game.engine.time().timeScale, 1) << c.button;
    EXPECT_EQ(game.manager->gameState, c.active == std::string("StartPanel") ? State::Main : State::Play) << c.button;
    EXPECT_EQ(GameSession::Of(game.engine).currentLevel != level, c.restarted) << c.button;
    EXPECT_THAT(game.Problems(), testing::IsEmpty()) << c.button;
  }
}

// An enemy's shot into the player's volume finds the player's health there and flashes the screen.
TEST(PlayerHit, AnEnemyShotIntoThePlayerFlashesTheOverlay) {
  BundledGame game(1, "");
  game.RunUntil(1.0);
  platform::GameObject* presence = game.engine.scene().Find("/Player/Presence");
  ASSERT_TRUE(presence);
  DamageManager* health = presence->GetComponent<DamageManager>();
  ASSERT_TRUE(health && health->damageEffect);
  const int before = health->currentHealth;

  const platform::Vector3 target = presence->transform().position();
  platform::GameObject& shot = game.engine.scene().CreateObject("EnemyShot");
  shot.transform().SetPosition(target + platform::Vector3{0, 0, 2});
  auto& body = shot.AddComponent<platform::Rigidbody>();
  body.useGravity = false;
  body.SetVelocity({0, 0, -10});
  auto& trigger = shot.AddComponent<platform::SphereCollider>();
  trigger.isTrigger = true;
  trigger.radius = 0.1f;
  shot.AddComponent<Bullet>();
  game.RunUntil(1.4);
  EXPECT_EQ(health->currentHealth, before - 1);
  EXPECT_GT(health->damageEffect->color.a, 0.1f);
}

}  // namespace
