#include "player/camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "flow/korv_base_manager.h"
#include "base/global_variable.h"
#include "level/level_manager.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "player/fp_input.h"
#include "player/fp_lookpad.h"
#include "tests/frames.h"

using platform::Vector2;
using platform::Vector3;
using Pose = GlobalConstants::PoseMods;

namespace {

// Yaw and pitch of the aim point within -180..180.
float Yaw(const platform::Transform& t) { return CameraController::GetAngle(t.localEulerAngles().y); }
float Pitch(const platform::Transform& t) { return CameraController::GetAngle(t.localEulerAngles().x); }

// A full-screen look pad on a canvas, the look input, and the aim camera with its aim point,
// posed Aim; pointer input goes through the interface as a finger's would.
struct AimRig {
  AimRig() {
    GlobalVariable::poseMod(engine) = Pose::Aim;
    engine.log().SetEcho(false);
    engine.input().screenSize = {540, 960};
    auto& scene = engine.scene();
    platform::GameObject& ui = scene.CreateObject("UI");
    ui.AddComponent<platform::Canvas>().referenceResolution = {540, 960};
    platform::GameObject& padObject = scene.CreateObject("LookPad", &ui.transform());
    auto& rect = padObject.AddComponent<platform::UiRect>();
    rect.SetAnchors({0, 0}, {1, 1});
    rect.sizeDelta = {0, 0};
    padObject.AddComponent<platform::UiImage>();
    padObject.AddComponent<platform::UiEventTrigger>();
    group = &padObject.AddComponent<platform::UiCanvasGroup>();
    pad = &padObject.AddComponent<FP_Lookpad>();
    scene.CreateObject("Input").AddComponent<FP_Input>();
    platform::GameObject& player = scene.CreateObject("Player");
    aim = &player.AddComponent<CameraController>();
    follow = &scene.CreateObject("AimTarget", &player.transform()).transform();
    aim->followObject = follow;
  }

  void Step(int frames = 1) { test::StepFrames(engine, frames); }
  // Presses at from, then moves by delta in equal steps, one a frame, then lets the view settle.
  void Drag(Vector2 from, Vector2 delta, int frames = 10) {
    engine.input().QueuePress(from, true);
    Step();
    for (int i = 1; i <= frames; ++i) {
      engine.input().QueueMove(from + delta * (static_cast<float>(i) / frames));
      Step();
    }
    engine.input().QueueRelease();
    Step(120);
  }

  platform::Engine engine;
  FP_Lookpad* pad = nullptr;
  platform::UiCanvasGroup* group = nullptr;
  CameraController* aim = nullptr;
  platform::Transform* follow = nullptr;
};

TEST(AimAngles, WrapIntoHalfTurnsAndSignsPerComponent) {
  struct Case {
    float in, out;
  } cases[] = {{0, 0},      {180, 180},     {-180, -180},
               {190, -170}, {-190, 170},    {360, 0},
               {540, 180},  {725.5f, 5.5f}, {1e9f, std::fmod(1e9f, 360.0f) - 360}};
  for (const Case& c : cases) EXPECT_NEAR(CameraController::GetAngle(c.in), c.out, 1e-3f) << c.in;
  // Endless and huge angles come back at once instead of looping.
  EXPECT_FALSE(std::isfinite(CameraController::GetAngle(std::numeric_limits<float>::infinity())));
  EXPECT_EQ(CameraController::CameraSmoothSensivity({3, -0.5f}), Vector2(1, -1));
  EXPECT_EQ(CameraController::CameraSmoothSensivity({0, 2}), Vector2(0, 1));
}

TEST(AimCamera, ADragTurnsByTheSensitivityAndTheFirstFrameOfATouchIsStill) {
  AimRig rig;
  rig.Step();
  EXPECT_EQ(rig.group->alpha, 0);  // invisible, still touched
  rig.engine.input().QueuePress({270, 480}, true);
  rig.Step(5);
  EXPECT_NEAR(Yaw(*rig.follow), 0, 1e-5f);
  rig.engine.input().QueueRelease();
  rig.Step();

  rig.Drag({200, 480}, {40, 0});  // 40 px right at 0.5 degrees a pixel
  EXPECT_NEAR(Yaw(*rig.follow), 20, 0.05f);
  EXPECT_NEAR(Pitch(*rig.follow), 0, 1e-3f);
  rig.Drag({200, 400}, {0, 30});  // upwards raises the view: the pitch goes down
  EXPECT_NEAR(Pitch(*rig.follow), -15, 0.05f);
  EXPECT_NEAR(rig.follow->localEulerAngles().z, 0, 1e-3f);
}

TEST(AimCamera, StopsAtTheLimitsAndAClampedStationReplacesThem) {
  AimRig rig;
  rig.Step();
  // With no pitch, while the finger moves right the turn slows from about 41 degrees and halts at 60; what
  // the smoothing still carries after the finger stops is not slowed, and the limit holds it.
  rig.engine.input().QueuePress({10, 480}, true);
  rig.Step();
  for (int i = 1; i <= 150; ++i) {
    rig.engine.input().QueueMove({10.0f + 3 * i, 480});
    rig.Step();
    ASSERT_LT(Yaw(*rig.follow), 60.5f) << i;
  }
  EXPECT_NEAR(Yaw(*rig.follow), 60, 0.5f);
  rig.engine.input().QueueRelease();
  rig.Step();

  // Flung about, the aim never leaves the limits, and a long drag ends on them.
  rig.Step();
  for (Vector2 fling : {Vector2{500, 0}, Vector2{-500, 0}, Vector2{400, 700}, Vector2{-500, -700}}) {
    rig.engine.input().QueuePress({20, 130}, true);
    rig.Step();
    for (int i = 1; i <= 60; ++i) {
      rig.engine.input().QueueMove(Vector2{20, 130} + fling * (i / 60.0f));
      rig.Step();
      float yaw = Yaw(*rig.follow), pitch = Pitch(*rig.follow);
      ASSERT_TRUE(std::abs(yaw) <= 90.001f && std::abs(pitch) <= 33.001f) << yaw << " " << pitch;
    }
    rig.engine.input().QueueRelease();
    rig.Step(60);
  }
  rig.Drag({200, 100}, {0, 400});
  EXPECT_NEAR(Pitch(*rig.follow), -33, 1e-3f);
  rig.Drag({200, 900}, {0, -800});
  EXPECT_NEAR(Pitch(*rig.follow), 33, 1e-3f);

  auto tree = std::make_shared<platform::Template>("Clamped");
  auto& level = tree->CreateObject("Level", nullptr).AddComponent<LevelManager>();
  GlobalConstants::Station station;
  station.isClampFps = true;
  station.clampDataFpsHorizontal = {-10, 10};
  station.clampDataFpsVertical = {-5, 5};
  level.stations.push_back(station);
  KorvBaseManager::currentLevel(rig.engine) = rig.engine.scene().Instantiate(*tree).GetComponent<LevelManager>();
  rig.follow->SetLocalEulerAngles({20, 50, 0});
  rig.Step();
  EXPECT_NEAR(Yaw(*rig.follow), 10, 1e-3f);
  EXPECT_NEAR(Pitch(*rig.follow), 5, 1e-3f);
  rig.Drag({200, 480}, {-20, 0});
  EXPECT_NEAR(Yaw(*rig.follow), 0, 0.05f);
}

TEST(AimCamera, TheEdgeZonesTurnByThemselvesBeyondTheScreenLimitOnly) {
  struct Case {
    float x;
    float yawPerFrame;
  } cases[] = {{0.90f * 540, 2.5f}, {0.87f * 540, 0}, {0.10f * 540, -2.5f}, {0.13f * 540, 0}};
  for (const Case& c : cases) {
    AimRig rig;
    rig.Step();
    rig.engine.input().QueuePress({c.x, 480}, true);
    rig.Step(2);
    float before = Yaw(*rig.follow);
    rig.Step();
    EXPECT_NEAR(Yaw(*rig.follow) - before, c.yawPerFrame, 1e-3f) << c.x;
  }
}

TEST(AimCamera, OnlyFreeAndAimTurnAndPausedOrBrokenFramesStayFinite) {
  AimRig rig;
  rig.Step();
  GlobalVariable::poseMod(rig.engine) = Pose::Move;
  rig.Drag({200, 480}, {40, 0});
  EXPECT_NEAR(Yaw(*rig.follow), 0, 1e-5f);

  GlobalVariable::poseMod(rig.engine) = Pose::Free;
  rig.engine.time().timeScale = 0;
  rig.Drag({200, 480}, {40, 0});
  EXPECT_NEAR(Yaw(*rig.follow), 0, 1e-5f);
  rig.engine.time().timeScale = 1;
  rig.Step(30);
  EXPECT_NEAR(Yaw(*rig.follow), 0, 1e-5f);  // the paused drag is not made up for
  EXPECT_TRUE(std::isfinite(rig.aim->smoothedLook().x));
  rig.Drag({200, 480}, {40, 0});
  EXPECT_NEAR(Yaw(*rig.follow), 20, 0.05f);

  // Limits of 0 give no slow-down to divide by; a step that is not finite keeps the aim.
  GlobalConstants::Station still;
  still.isClampFps = true;
  still.clampDataFpsHorizontal = {0, 0};
  auto tree = std::make_shared<platform::Template>("Still");
  tree->CreateObject("Level", nullptr).AddComponent<LevelManager>().stations.push_back(still);
  KorvBaseManager::currentLevel(rig.engine) = rig.engine.scene().Instantiate(*tree).GetComponent<LevelManager>();
  rig.Drag({200, 480}, {40, 0});
  EXPECT_NEAR(Yaw(*rig.follow), 0, 1e-4f);
  rig.aim->sensitivity = std::numeric_limits<float>::infinity();
  platform::Quaternion before = rig.follow->localRotation();
  rig.Drag({200, 480}, {0, 0});
  EXPECT_EQ(rig.follow->localRotation(), before);
}

TEST(AimCamera, WithoutALookPadTheInputIsNone) {
  platform::Engine engine;
  engine.log().SetEcho(false);
  auto& input = engine.scene().CreateObject("Input").AddComponent<FP_Input>();
  engine.Step(platform::Engine::kHeadlessDeltaTime);
  EXPECT_EQ(input.LookInput(), Vector2(0, 0));
}

}  // namespace
