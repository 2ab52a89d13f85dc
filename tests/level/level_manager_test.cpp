/*
 * Checks how a level moves through its stations as their insects are removed, from the placing of
 * the character to the win. Clearing a station that is not the last works in two stages: the pose
 * and the station index change inside the removal call, while the switching of stations and the
 * character's onMove event follow after half a second of game time. LevelRun sets up a started
 * game and counts those events, so a test can kill insects, run frames and compare both stages.
 * The closing tests leave levels aside and cover the pose flags and the enemy layer mask.
 */
#include "level/level_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include "base/names.h"
#include "tests/flow/game_scene.h"

namespace {

using game_test::GameScene;
using game_test::MakeLevel;
using game_test::StationSpec;
using Pose = GlobalConstants::PoseMods;

// A started game playing a level with the given stations.
struct LevelRun {
  // Subscribes before the level is created, so a departure raised by the creation or by the first
  // frame would show up in the count.
  explicit LevelRun(std::vector<StationSpec> stations) {
    game.AddLevel(MakeLevel(1, std::move(stations)));
    game.Start();
    countDepartures = game.character->onMove.AddListener([this] { ++departures; });
    game.manager->GetLastLevel(false);
    game.Step();
  }
  // Looked up on each call, because GetLastLevel can put another level in place during a test.
  LevelManager& level() { return *game.level(); }
  // Whether the station's surface, link and insects are switched on, all alike.
  bool StationOn(int i) {
    // The first surface decides the answer and the rest must agree with it. Only insects still
    // listed are compared, so removed ones have no say.
    auto& s = level().stations[i];
    bool on = s.stationNavMeshes[0]->gameObject().activeSelf();
    EXPECT_EQ(s.stationNavMesLinks[0]->gameObject().activeSelf(), on) << "station " << i;
    for (auto& insect : s.insects) EXPECT_EQ(insect->gameObject().activeSelf(), on) << "station " << i;
    return on;
  }
  // The index counts the insects still listed. Each removal shifts it: killing insect 0 twice
  // clears a station of two.
  void Kill(int station, int insect) {
    Insect* victim = level().stations[station].insects[insect].get();
    level().RemoveEnemy(victim);
  }

  GameScene game;
  int departures = 0;
  // Declared last so that it is destroyed first, before the counter its listener writes to. The
  // listener holds this object's address, so a LevelRun must stay where it was built.
  platform::Subscription countDepartures;
};

TEST(LevelStart, PlacesTheCharacterAndSwitchesOnStationZeroOnly) {
  LevelRun run({{2}, {1}, {3}});
  EXPECT_EQ(run.level().currentStationIndex, 0);
  EXPECT_TRUE(run.StationOn(0));
  EXPECT_FALSE(run.StationOn(1));
  EXPECT_FALSE(run.StationOn(2));
  auto& character = run.game.character->transform();
  EXPECT_NEAR((character.position() - platform::Vector3{1, 0, 2}).magnitude(), 0, 1e-5f);
  EXPECT_NEAR(character.eulerAngles().y, 90, 1e-3f);
  EXPECT_FALSE(run.level().isLevelFinished);
}

TEST(LevelStart, CopiesTheExplosiveToggleOnCreation) {
  GameScene game;
  game.AddLevel(MakeLevel(1, {{1}}));
  game.Start();
  // Set after the start but before the level is made, and read back without running a frame: the
  // value has to be taken over during creation.
  game.ui->isExplosiveToggle->isOn = true;
  game.manager->GetLastLevel(false);
  EXPECT_TRUE(game.level()->isExplosiveLevel);
}

TEST(Stations, ClearingTheOnlyStationWinsAtOnce) {
  LevelRun run({StationSpec{2}});
  // The higher index goes first, which leaves insect 0 in its place for the second kill.
  run.Kill(0, 1);
  EXPECT_EQ(run.game.manager->gameState, KorvBaseManager::GameStates::Play);
  run.Kill(0, 0);
  EXPECT_EQ(run.game.manager->gameState, KorvBaseManager::GameStates::Win);
  EXPECT_THAT(run.game.Events("analytics"), testing::Contains("complete LevelCompleted_0"));
  EXPECT_EQ(run.level().currentStationIndex, 0);
  run.game.StepSeconds(1);
  EXPECT_EQ(run.departures, 0);
}

TEST(Stations, ClearingAMiddleStationMovesOnAfterTheWait) {
  LevelRun run({{1}, {2}, {1}});
  // Starts from another pose, so that finding Move afterwards proves the clearing set it.
  GlobalVariable::poseMod(run.game.engine) = Pose::Aim;
  run.Kill(0, 0);
  // At once: walking pose and the next index, the stations not yet switched.
  EXPECT_EQ(GlobalVariable::poseMod(run.game.engine), Pose::Move);
  EXPECT_EQ(run.level().currentStationIndex, 1);
  EXPECT_EQ(run.level().CurrentStation(), &run.level().stations[1]);
  EXPECT_TRUE(run.StationOn(0));
  EXPECT_FALSE(run.StationOn(1));

  // 0.45 s falls short of the 0.5 s wait; the further 0.1 s makes 0.55 s and passes it.
  run.game.StepSeconds(0.45f);
  EXPECT_TRUE(run.StationOn(0));
  EXPECT_EQ(run.departures, 0);
  run.game.StepSeconds(0.1f);
  EXPECT_FALSE(run.StationOn(0));
  EXPECT_TRUE(run.StationOn(1));
  EXPECT_FALSE(run.StationOn(2));
  EXPECT_EQ(run.departures, 1);
  EXPECT_EQ(run.game.manager->gameState, KorvBaseManager::GameStates::Play);

  // The last station ends the level.
  run.Kill(1, 0);
  run.Kill(1, 0);
  run.game.StepSeconds(0.6f);
  run.Kill(2, 0);
  EXPECT_EQ(run.game.manager->gameState, KorvBaseManager::GameStates::Win);
  EXPECT_EQ(run.departures, 2);
}

TEST(Stations, APauseDelaysTheDepartureByItsLength) {
  LevelRun run({{1}, {1}});
  run.Kill(0, 0);
  run.game.StepSeconds(0.25f);
  run.game.engine.time().timeScale = 0;
  // At a time scale of 0 these two seconds add nothing to the wait. It stands at 0.25 s before and
  // after them, then reaches 0.45 s and finally 0.55 s.
  run.game.StepSeconds(2);
  EXPECT_FALSE(run.StationOn(1));
  run.game.engine.time().timeScale = 1;
  run.game.StepSeconds(0.2f);
  EXPECT_EQ(run.departures, 0);
  run.game.StepSeconds(0.1f);
  EXPECT_TRUE(run.StationOn(1));
  EXPECT_EQ(run.departures, 1);
}

// Kills the only insect of station 0 from inside a frame, in its per-frame or physics step,
// the way a hit or a contact does in play.
class InFrameShot : public platform::Component {
 public:
  bool inPhysicsStep = false;
  int64_t fromFrame = 0;
  // Zero until the shot is fired, which also makes it the guard against a second one: by then the
  // station's list is empty and has no insect 0 to read.
  int64_t firedInFrame = 0;
  void OnFrame() override {
    if (!inPhysicsStep) Fire();
  }
  void OnPhysicsStep() override {
    if (inPhysicsStep) Fire();
  }

 private:
  void Fire() {
    LevelManager* level = LevelManager::Current(engine());
    if (firedInFrame || engine().time().frameCount < fromFrame || !level) return;
    firedInFrame = engine().time().frameCount;
    level->RemoveEnemy(level->stations[0].insects[0].get());
  }
};

TEST(Stations, AStationClearedInsideAFrameCountsThatFramesTimeTowardsTheWait) {
  for (bool inPhysicsStep : {false, true}) {
    SCOPED_TRACE(inPhysicsStep ? "physics step" : "per-frame step");
    LevelRun run({{1}, {1}});
    int64_t departedInFrame = 0;
    platform::Subscription noteDeparture = run.game.character->onMove.AddListener(
        [&] { departedInFrame = run.game.engine.time().frameCount; });
    auto& shot = run.game.engine.scene().CreateObject("Shooter").AddComponent<InFrameShot>();
    shot.inPhysicsStep = inPhysicsStep;
    shot.fromFrame = run.game.engine.time().frameCount + 2;
    run.game.StepSeconds(1);
    // Without a shot the field would still be 0, and the comparison below would be made against
    // frame 29.
    ASSERT_NE(shot.firedInFrame, 0);
    // 0.5 s at 60 fps: the frame of the clearing and the 29 after it.
    EXPECT_EQ(departedInFrame, shot.firedInFrame + 29);
    EXPECT_TRUE(run.StationOn(1));
  }
}

TEST(Stations, AReplacedLevelNeverDeparts) {
  LevelRun run({{1}, {1}});
  run.Kill(0, 0);
  run.game.StepSeconds(0.25f);
  run.game.manager->GetLastLevel(false);
  // Taken after the replacement, so only a departure left over from the old level, due 0.25 s
  // later, could raise the count.
  int departuresOfNewLevel = run.departures;
  run.game.StepSeconds(1);
  EXPECT_EQ(run.departures, departuresOfNewLevel);
  EXPECT_EQ(run.level().currentStationIndex, 0);
  EXPECT_TRUE(run.StationOn(0));
}

TEST(Stations, AnEmptyStationWaitsForAZoneOrARemoval) {
  struct Case {
    const char* name;
    bool byZone;
  };
  for (Case c : {Case{"zone", true}, Case{"stray removal", false}}) {
    SCOPED_TRACE(c.name);
    LevelRun run({{1}, {0}, {1}});
    run.Kill(0, 0);
    run.game.StepSeconds(1);
    ASSERT_EQ(run.level().currentStationIndex, 1);
    run.game.StepSeconds(2);
    EXPECT_EQ(run.level().currentStationIndex, 1);  // nothing moves on by itself
    if (c.byZone) {
      run.level().CheckEnemiesCount(true);
    } else {
      // An insect of another station: the list stays as it is and the check still runs.
      run.level().RemoveEnemy(run.level().stations[2].insects[0].get());
      EXPECT_EQ(run.level().stations[2].insects.size(), 1u);
    }
    EXPECT_EQ(run.level().currentStationIndex, 2);
    run.game.StepSeconds(0.6f);
    EXPECT_TRUE(run.StationOn(2));
    EXPECT_EQ(run.departures, 2);
  }
}

TEST(Stations, RemovingAStrangerFromAFullStationChangesNothing) {
  LevelRun run({{2}, {1}});
  // The same stray removal as above, but here the current station still has two insects, so the
  // check it triggers does not move the level on.
  run.level().RemoveEnemy(run.level().stations[1].insects[0].get());
  EXPECT_EQ(run.level().stations[0].insects.size(), 2u);
  EXPECT_EQ(run.level().currentStationIndex, 0);
}

TEST(Stations, DeadInsectsAreLeftAloneWhenStationsSwitch) {
  LevelRun run({{1}, {1}});
  // Taken before the kill, which drops the insect from the station's list.
  platform::Ref<Insect> corpse = run.level().stations[0].insects[0];
  run.Kill(0, 0);
  run.game.StepSeconds(0.6f);
  ASSERT_TRUE(corpse);
  EXPECT_TRUE(corpse->gameObject().activeSelf());  // no longer listed, so not switched off
}

TEST(Stations, BrokenLevelContentIsReportedNotFollowed) {
  GameScene game;
  auto level = MakeLevel(1, {});
  level->root().GetComponent<LevelManager>()->fpsStartpos.reset();
  game.AddLevel(level);
  game.Start();
  game.manager->GetLastLevel(false);
  game.level()->RemoveEnemy(nullptr);
  game.Step();
  // The match is exact in number and order, so an error reported twice would fail as well.
  EXPECT_THAT(game.Events("error"),
              testing::ElementsAre("LevelManager: fpsStartpos is not set", "FpsCharacter: no current station",
                                   "LevelManager: no station 0 in '/Level_1'"));
  EXPECT_EQ(game.manager->gameState, KorvBaseManager::GameStates::Play);
}

TEST(PoseState, ReadOnlyFlagsFollowThePose) {
  struct Case {
    Pose pose;
    bool canSwerve, isAim;
  };
  platform::Engine engine;
  // Aiming includes swerving: no pose gives the aim flag alone.
  for (Case c : {Case{Pose::Move, false, false}, Case{Pose::Free, true, false}, Case{Pose::Aim, true, true}}) {
    GlobalVariable::poseMod(engine) = c.pose;
    EXPECT_EQ(GlobalVariable::CanSwerveFps(engine), c.canSwerve);
    EXPECT_EQ(GlobalVariable::IsFpsAim(engine), c.isAim);
  }
}


TEST(Constants, TheEnemyMaskFollowsTheLayerTable) {
  const platform::LayerTable saved = platform::LayerTable::Global();
  struct Case {
    int enemyAt;  // -1: no layer is named "Enemy"
    platform::LayerMask expected;
  };
  for (Case c : {Case{11, platform::LayerMask::Layer(11)}, Case{7, platform::LayerMask::Layer(7)}, Case{-1, {}}}) {
    auto& table = platform::LayerTable::Global();
    // Without clearing, "Enemy" would still be at 11 when the second case puts it at 7, and the
    // last case would not be without it.
    table.Clear();
    table.Set(0, std::string(names::layer::kDefault));
    if (c.enemyAt >= 0) table.Set(c.enemyAt, std::string(names::layer::kEnemy));
    EXPECT_EQ(GlobalConstants::enemyLayer(), c.expected) << c.enemyAt;
  }
  // The table is shared by the whole process, so later tests need the saved copy back. The loop
  // uses EXPECT because a failed ASSERT would return before this line.
  platform::LayerTable::Global() = saved;
}

}  // namespace
