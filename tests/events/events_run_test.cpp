// Scripted runs of the bundled main scene on the small levels in tests/events/data: skip
// zones, doors and camera shots, the fuel can, and explosive shots, read back from the trace.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "tests/app/scripted_game.h"
#include "enemies/insect.h"
#include "flow/korv_base_manager.h"
#include "base/global_variable.h"
#include "level/level_manager.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/trace.h"
#include "player/fps_character.h"
#include "ui/ui_manager.h"


namespace {

using test::kFrame;

// The bundled game on a fixture level, started from the menu's Play button at 0.5 s.
struct ScriptedRun : test::ScriptedGame {
  ScriptedRun(int level, const std::string& script)
      : ScriptedGame({SLING_EVENTS_DATA, platform::BundledDataFolder()}, level, script) {}
};

// A press at 4 s dragged a little down aims at the floor about 5 m ahead; the release throws.
const std::string kShotDown = "at 4 press 270 500\nat 4.1 move 270 440\nat 5.5 release\n";

int64_t FrameAt(double seconds) { return static_cast<int64_t>(seconds / kFrame + 0.5); }

TEST(SkipRun, AZoneSendsTheCharacterOnAtItsDurationAndSkipsTheLastStationIntoTheWinAtOnce) {
  // Station 0's zone waits 3 s, the level 1 s between stations; station 1's zone waits 0.5 s.
  ScriptedRun run(1, "");
  LevelManager* level = nullptr;
  std::vector<int64_t> stationChanges;
  int lastStation = 0;
  while (run.engine.time().time < 12) {
    run.RunUntil(run.engine.time().time + kFrame);
    if (!level) level = LevelManager::Current(run.engine);
    if (level && level->currentStationIndex != lastStation) {
      stationChanges.push_back(run.engine.time().frameCount);
      lastStation = level->currentStationIndex;
    }
  }
  // The zones click as they skip; so did the Play button at 0.5 s, before any zone.
  std::vector<int64_t> skips = run.FramesOf("sound: sounds/click");
  std::erase_if(skips, [](int64_t frame) { return frame <= FrameAt(0.5); });
  const std::vector<int64_t> departures = run.FramesOf("log: verticalArmLength: 2.7");
  const std::vector<int64_t> wins = run.FramesOf("state: Win");
  ASSERT_EQ(skips.size(), 2u);
  ASSERT_EQ(stationChanges.size(), 1u);
  ASSERT_EQ(departures.size(), 1u);
  ASSERT_EQ(wins.size(), 1u);
  EXPECT_EQ(stationChanges[0] - skips[0], FrameAt(3 - 1));  // the check, duration less the level's wait
  // The level's wait counts the frame of the check, so the character sets off in the frame
  // that ends 3 s after the skip began.
  EXPECT_NEAR(static_cast<double>(departures[0] - skips[0]), static_cast<double>(FrameAt(3)), 1);
  EXPECT_EQ(wins[0] - skips[1], 1);  // a wait of 0.5 - 1 s ends at the next frame, and the last station wins
  EXPECT_EQ(run.Problems(), std::vector<std::string>{});
}

TEST(DoorRun, TheWalkSwingsTheDoorToItsAngleBurstsTheWindowAndEndsTheShotAtItsPlacement) {
  ScriptedRun run(1, "");
  run.RunUntil(12);
  const std::vector<int64_t> opened = run.FramesOf("sound: sounds/door");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(run.FramesOf("sound: sounds/shatter"), opened);
  ScriptedRun replay(1, "");
  replay.RunUntil((opened[0] + FrameAt(0.5) + 1) * kFrame);
  platform::Scene& scene = replay.engine.scene();
  const std::string root = "/" + KorvBaseManager::currentLevel(replay.engine)->gameObject().name + "/DoorWay/";
  platform::GameObject* hinge = scene.Find(root + "Hinge");
  platform::GameObject* window = scene.Find(root + "Window");
  platform::GameObject* shot = scene.Find(root + "Shot");
  ASSERT_TRUE(hinge && window && shot);
  EXPECT_NEAR(hinge->transform().eulerAngles().y, 270, 0.01);  // -90 from 0
  EXPECT_FALSE(window->activeSelf());
  EXPECT_TRUE(shot->activeSelf());
  replay.RunUntil((opened[0] + FrameAt(1.5) + 1) * kFrame);
  EXPECT_FALSE(shot->activeSelf());  // it switches itself off where the move ends
  const platform::Vector3 end = scene.Find(root + "ShotEnd")->transform().position();
  EXPECT_NEAR(platform::Vector3::Distance(shot->transform().position(), end), 0, 1e-4);
}

TEST(HazardRun, ShootingTheFuelCanUnlocksExplosiveShotsBeforeOneFailureAndTheNextLoadShowsTheToggle) {
  ScriptedRun run(2,
                  kShotDown +
                      "at 8 call KorvBaseManager.GetLastLevel false\nat 9 click /UI/GameplayPanel/ExplosiveToggle\n");
  run.RunUntil(8.5);
  const std::vector<int64_t> unlocked = run.FramesOf("prefs: isExplosiveActivated=1");
  const std::vector<int64_t> failures = run.FramesOf("analytics: fail");
  ASSERT_EQ(unlocked.size(), 1u);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_LE(unlocked[0], failures[0]);
  EXPECT_EQ(run.FramesOf("sound: sounds/explosion").size(), 1u);  // one blast, though the stone enters twice
  auto* character = run.engine.scene().FindFirst<FpsCharacter>();
  ASSERT_NE(character, nullptr);
  EXPECT_FALSE(character->isDead);  // the reload brought the character back
  auto* ui = UIManager::Instance(run.engine);
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(ui->isExplosiveToggle->gameObject().activeSelf());
  EXPECT_TRUE(ui->tutorialFinger->activeSelf());
  run.RunUntil(9.5);
  EXPECT_EQ(run.FramesOf("prefs: isExplosiveTutorial=1").size(), 1u);
  EXPECT_FALSE(ui->tutorialFinger->activeSelf());
  EXPECT_EQ(run.Problems(), std::vector<std::string>{});
}

TEST(ExplosiveRun, ABlastHitsTheRatsAroundItsPointOnceEachAndLeavesTheFarOne) {
  ScriptedRun run(3, "at 3 click /UI/GameplayPanel/ExplosiveToggle\n" + kShotDown);
  run.engine.Service<platform::PrefsStore>().SetInt("isExplosiveActivated", 1);
  run.RunUntil(7);
  EXPECT_EQ(run.FramesOf("sound: sounds/explosion").size(), 1u);
  EXPECT_EQ(run.FramesOf("log: death").size(), 2u);
  EXPECT_EQ(run.FramesOf("log: Headshot!").size(), 0u);  // its head was in reach too
  const std::vector<Insect*> left = run.engine.scene().FindAll<Insect>();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0]->gameObject().name, "Insect1");
  EXPECT_EQ(left[0]->CurrentHealth(), 1);  // one hit, though its head and body were both in reach
  EXPECT_EQ(left[1]->gameObject().name, "Insect3");
  EXPECT_EQ(left[1]->CurrentHealth(), 1);
  EXPECT_EQ(run.FramesOf("analytics: fail").size(), 0u);
  EXPECT_EQ(run.Problems(), std::vector<std::string>{});
}

}  // namespace
