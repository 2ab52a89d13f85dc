// The character's walk between stations, its arrival and the pose modes, in the game's scene
// wired as the main scene wires them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/character_animation_controller.h"
#include "player/fps_character.h"
#include "player/fps_mode.h"
#include "player/player_path_follower.h"
#include "tests/flow/game_scene.h"

using game_test::GameScene;
using game_test::MakeLevel;
using game_test::StationSpec;
using platform::Vector3;
using testing::ElementsAre;
using testing::HasSubstr;
using Pose = GlobalConstants::PoseMods;

namespace {

constexpr float kFrame = 1 / 60.0f;

// A level whose stations stand at the given points, played from the menu with the hooks wired
// as in the main scene. `hooks` records the walk's hooks in the order they came.
struct Walk {
  explicit Walk(std::vector<Vector3> points, std::function<void(platform::Template&)> edit = {}) {
    auto level = MakeLevel(1, std::vector<StationSpec>(points.size(), StationSpec{1}));
    auto* manager = level->root().GetComponent<LevelManager>();
    for (size_t i = 0; i < points.size(); ++i) {
      manager->stations[i].pointFps->SetLocalPosition(points[i]);
      manager->stations[i].pointFps->SetLocalEulerAngles({0, 30, 0});
    }
    if (edit) edit(*level);
    game.AddLevel(level);
    game.Start();
    keep.push_back(game.engine.log().AddListener([this](platform::LogLevel, std::string_view text) {
      if (text == "stopped") stops.push_back(Now());
    }));
    body = &game.engine.scene().CreateObject("Body", &game.character->transform());
    game.character->fpsDisableObjects = {body};
    keep.push_back(game.walk->pathBeforeArrivedEvent.AddListener([this] {
      hooks.push_back("before");
      game.character->ArrivedStationBeforeAnim();
    }));
    keep.push_back(game.walk->pathArrivedEvent.AddListener([this] {
      hooks.push_back("arrived at " + std::to_string(Now()));
      game.character->ArrivedStation();
    }));
    keep.push_back(game.character->onArrivedStation.AddListener([this] { game.mode->FpsMod(); }));
    keep.push_back(game.mode->onFpsMod.AddListener([this] { hooks.push_back("aiming"); }));
    keep.push_back(game.character->onMove.AddListener([this] { game.character->Run(); }));
    game.manager->GetLastLevel(false);
  }
  double Now() const { return game.engine.time().time; }
  // Steps until the character stops at its next station, at most 10 s.
  void StepUntilStopped() {
    const size_t seen = stops.size();
    for (int i = 0; i < 600 && stops.size() == seen; ++i) game.Step();
  }
  LevelManager& level() { return *game.level(); }
  platform::Transform& model() { return game.model->transform(); }

  GameScene game;
  platform::GameObject* body = nullptr;
  std::vector<std::string> hooks;
  std::vector<double> stops;  // game times of "stopped"
  std::vector<platform::Subscription> keep;
};

TEST(StationWalk, WalksToTheFirstStationTurnsToItsFacingAndAims) {
  Walk walk({{0, 0, 0}});
  const Vector3 start = walk.game.character->transform().position();
  EXPECT_EQ(GlobalVariable::poseMod(walk.game.engine), Pose::Move);
  EXPECT_FALSE(walk.game.character->isArrived);
  walk.StepUntilStopped();
  EXPECT_THAT(walk.game.Events("log"), ElementsAre("OnStart", "first", "Load Level", "stopped"));
  // The walk starts in the frame after the load and ends 0.15 m short of the point.
  const double expected = kFrame + (Vector3::Distance(start, {0, 0, 0}) - 0.15) / walk.game.pathFollower->speed;
  EXPECT_NEAR(walk.stops.at(0), expected, 2 * kFrame);
  walk.game.StepSeconds(0.1f);
  ASSERT_EQ(walk.hooks.size(), 2u);
  EXPECT_EQ(walk.hooks[0], "before");
  EXPECT_NEAR(walk.game.character->transform().eulerAngles().y, 30, 0.01f);
  EXPECT_TRUE(walk.game.character->isArrived);
  EXPECT_FALSE(walk.game.roadCamera->gameObject().activeSelf());
  EXPECT_NEAR(walk.game.fpsCamera->thirdPersonFollow.verticalArmLength, 2.7f, 1e-4f);
  // The station's camera offset in 0.2 s, then the aiming pose in 0.4 s.
  walk.game.StepSeconds(0.65f);
  EXPECT_THAT(walk.hooks, ElementsAre("before", HasSubstr("arrived"), "aiming"));
  EXPECT_EQ(GlobalVariable::poseMod(walk.game.engine), Pose::Aim);
  EXPECT_EQ(walk.model().parent(), walk.game.mode->fpsParent.get());
  EXPECT_FALSE(walk.body->activeSelf());
  EXPECT_NEAR(walk.game.fpsCamera->cameraOffset.offset.z, 2.0f, 1e-4f);
  EXPECT_NEAR(walk.game.fpsCamera->lens.nearClipPlane, walk.game.mode->nearClipPlaneInitial, 1e-5f);
  EXPECT_TRUE(walk.game.Events("error").empty());
  EXPECT_TRUE(walk.game.Events("warning").empty());
}

TEST(StationWalk, ClearingAStationWalksOnAfterTheWaitAndTheLastOneWins) {
  Walk walk({{0, 0, 0}, {0, 0, 4}});
  walk.StepUntilStopped();
  walk.game.StepSeconds(1);
  ASSERT_EQ(GlobalVariable::poseMod(walk.game.engine), Pose::Aim);
  const double cleared = walk.Now();
  walk.level().RemoveEnemy(walk.level().stations[0].insects[0].get());
  EXPECT_EQ(GlobalVariable::poseMod(walk.game.engine), Pose::Move);
  walk.StepUntilStopped();
  // 0.5 s wait, 0.2 s before the walk starts, 4 m less 0.15 m at 3 m/s.
  EXPECT_NEAR(walk.stops.at(1) - cleared, 0.5 + 0.2 + 3.85 / 3, 3 * kFrame);
  EXPECT_THAT(walk.game.Events("log"), testing::Contains("verticalArmLength: 2.7"));
  walk.game.StepSeconds(1);
  EXPECT_EQ(std::count(walk.hooks.begin(), walk.hooks.end(), "before"), 2);
  EXPECT_EQ(std::count(walk.hooks.begin(), walk.hooks.end(), "aiming"), 2);
  EXPECT_NEAR(Vector3::Distance(walk.game.character->transform().position(), {0, 0, 4}), 0, 0.2f);
  walk.level().RemoveEnemy(walk.level().stations[1].insects[0].get());
  EXPECT_EQ(walk.game.manager->gameState, KorvBaseManager::GameStates::Win);
  EXPECT_TRUE(walk.game.Events("error").empty());
}

// Without a walkway to the station the character is put at the station, with an error, and
// arrives there as after a walk.
TEST(StationWalk, AStationTheWalkwayDoesNotReachIsReachedAtOnceWithAnError) {
  struct Case {
    const char* what;
    Vector3 point;
    bool walkway;
  };
  for (const Case& c : {Case{"point off the walkway", {0, 0, 30}, true}, Case{"no walkway", {0, 0, 0}, false}}) {
    SCOPED_TRACE(c.what);
    Walk walk({c.point}, [&](platform::Template& level) {
      if (!c.walkway) level.root().transform().Find("Walkway")->gameObject().SetActive(false);
    });
    EXPECT_THAT(walk.game.Events("error"),
                ElementsAre(HasSubstr("no walkway reaches station 0 ('/Level_1/Station0/Point')")));
    walk.game.StepSeconds(1);
    EXPECT_THAT(walk.hooks, ElementsAre("before", HasSubstr("arrived"), "aiming"));
    EXPECT_NEAR(Vector3::Distance(walk.game.character->transform().position(), c.point), 0, 1e-4f);
    EXPECT_EQ(walk.stops.size(), 1u);
  }
}

// A change of pose that kills the aiming transition before its model step drops that step and
// the completion, so that neither runs after the new pose.
TEST(PoseModes, AChangeWithinATenthOfASecondOfAimingDropsTheAimingSteps) {
  struct Case {
    const char* what;
    void (*change)(FpsMode&);
    Pose pose;
  };
  const Case cases[] = {
      {"free", [](FpsMode& m) { m.FreeMod(false); }, Pose::Free},
      {"walk", [](FpsMode& m) { m.MoveMod(false); }, Pose::Move},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walk walk({{0, 0, 0}});
    walk.StepUntilStopped();
    walk.game.StepSeconds(0.1f + 0.2f);  // the turn and the station's offset: FpsMod has just run
    ASSERT_EQ(GlobalVariable::poseMod(walk.game.engine), Pose::Aim);
    walk.game.StepSeconds(0.05f);
    c.change(*walk.game.mode);
    walk.game.StepSeconds(1);
    EXPECT_EQ(GlobalVariable::poseMod(walk.game.engine), c.pose);
    EXPECT_EQ(walk.model().parent(), walk.game.mode->freeLookParent.get());
    EXPECT_TRUE(walk.body->activeSelf());
    EXPECT_TRUE(walk.game.mode->isOffAnim);
    EXPECT_THAT(walk.hooks, testing::Not(testing::Contains("aiming")));
  }
}

TEST(PoseModes, LeavingTheAimWithAReloadEndsOutOfAmmunition) {
  Walk walk({{0, 0, 0}});
  int freed = 0;
  auto countFreed = walk.game.mode->onFreeMod.AddListener([&] { ++freed; });
  walk.StepUntilStopped();
  walk.game.StepSeconds(1);
  walk.game.mode->FreeMod(true);
  EXPECT_EQ(GlobalVariable::poseMod(walk.game.engine), Pose::Free);
  EXPECT_FALSE(walk.game.mode->_isFpsModOn);
  walk.game.StepSeconds(0.25f);
  EXPECT_EQ(freed, 0);
  EXPECT_FALSE(walk.game.character->isOutOfAmmo);
  walk.game.StepSeconds(0.1f);
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(walk.game.character->isOutOfAmmo);
  EXPECT_EQ(walk.model().parent(), walk.game.mode->freeLookParent.get());
  EXPECT_TRUE(walk.body->activeSelf());
  EXPECT_NEAR(walk.game.fpsCamera->cameraOffset.offset.z, 0, 1e-4f);
  EXPECT_NEAR(walk.game.fpsCamera->lens.nearClipPlane, walk.game.mode->nearClipPlaneTPS, 1e-5f);
  // Off the aim, a second one does nothing, not even the breathing reset.
  walk.game.character->isShakingHold = true;
  walk.game.mode->FreeMod(true);
  EXPECT_TRUE(walk.game.character->isShakingHold);
}

// A retry pressed within the free pose's wait after a failure starts the new attempt armed.
TEST(PoseModes, ALoadWithinTheFreePosesWaitKeepsTheNewAttemptArmed) {
  Walk walk({{0, 0, 0}});
  walk.StepUntilStopped();
  walk.game.StepSeconds(1);
  walk.game.mode->FreeMod(true);
  walk.game.StepSeconds(0.1f);
  walk.game.mode->ResetMode();
  walk.game.character->isOutOfAmmo = false;  // the load's refill
  walk.game.StepSeconds(0.5f);
  EXPECT_FALSE(walk.game.character->isOutOfAmmo);
}

TEST(PoseModes, TheWalkingPoseRunsWhenAimingOrForASkippedStationOnly) {
  Walk walk({{0, 0, 0}});
  walk.StepUntilStopped();
  walk.game.StepSeconds(0.1f);
  ASSERT_EQ(GlobalVariable::poseMod(walk.game.engine), Pose::Free);  // arrived, the aiming pose not yet on
  int moved = 0;
  auto countMoved = walk.game.mode->OnMoveMod.AddListener([&] { ++moved; });
  walk.game.mode->MoveMod(false);
  EXPECT_EQ(GlobalVariable::poseMod(walk.game.engine), Pose::Free);
  walk.game.mode->MoveMod(true);
  EXPECT_EQ(GlobalVariable::poseMod(walk.game.engine), Pose::Move);
  walk.game.StepSeconds(0.25f);
  EXPECT_EQ(moved, 0);
  walk.game.StepSeconds(0.1f);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(walk.game.follow->localPosition(), Vector3::zero());
  EXPECT_NEAR(walk.game.fpsCamera->cameraOffset.offset.magnitude(), 0, 1e-4f);  // the centre offset
}

// Mended: a station skipped while aiming left the hands under the aiming rig, floating where the
// first-person camera was while the character walked on.
TEST(PoseModes, AStationSkippedWhileAimingTakesTheHandsBackToTheBody) {
  Walk walk({{0, 0, 0}, {0, 0, 4}});
  walk.level().stations[1].insects.clear();
  walk.StepUntilStopped();
  walk.game.StepSeconds(1);
  ASSERT_EQ(walk.model().parent(), walk.game.mode->fpsParent.get());
  walk.level().stations[0].insects.clear();
  walk.level().CheckEnemiesCount(true);
  walk.game.StepSeconds(0.6f);
  EXPECT_EQ(GlobalVariable::poseMod(walk.game.engine), Pose::Move);
  EXPECT_EQ(walk.model().parent(), walk.game.mode->freeLookParent.get());
  EXPECT_EQ(walk.model().localPosition(), Vector3::zero());
  EXPECT_TRUE(walk.body->activeSelf());
}

TEST(Breathing, TheAmplitudeTakesItsChangeOverTheSpeedAndTheFrequencyASecond) {
  struct Case {
    float speed;
    bool reset;
    float seconds;  // until the amplitude is there
  };
  for (Case c : {Case{2, false, 1.5f}, Case{2, true, 0.1f}, Case{0, false, 0}, Case{-1, false, 0}}) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << (c.reset ? " reset" : ""));
    GameScene game;
    game.Start();
    game.Step();
    auto& noise = game.fpsCamera->noise;
    noise.amplitudeGain = 0;
    noise.frequencyGain = 1;
    game.character->targetResizeSpeed = c.speed;
    game.character->Breathing(1, 3, c.reset);
    const int frames = static_cast<int>(c.seconds * 60 + 0.5f);
    if (frames > 1) {
      game.Step(frames - 1);
      EXPECT_LT(noise.amplitudeGain, 1);
    }
    game.Step();
    EXPECT_FLOAT_EQ(noise.amplitudeGain, 1);
    // Again from where it is: the amplitude stays, the frequency takes a second.
    const float from = noise.frequencyGain;
    game.character->Breathing(1, from + 2, c.reset);
    game.Step(30);
    EXPECT_FLOAT_EQ(noise.amplitudeGain, 1);
    EXPECT_NEAR(noise.frequencyGain, from + 1, 0.05f);
    game.Step(30);
    EXPECT_FLOAT_EQ(noise.frequencyGain, from + 2);
  }
}

}  // namespace
