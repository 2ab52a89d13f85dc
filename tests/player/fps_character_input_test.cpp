// The character's input step: press, hold and release into the sling's draw and shot.
#include "player/fps_character.h"

#include <gtest/gtest.h>

#include "base/global_variable.h"
#include "base/names.h"
#include "player/fps_mode.h"
#include "tests/weapon/weapon_scene.h"

using weapon_test::WeaponScene;
using Pose = GlobalConstants::PoseMods;

namespace {

struct Rig : WeaponScene {
  Rig() : WeaponScene(Setup{.bulletCount = 5}) {
    character->fpsMode = mode;
    Step();  // start-up shows the main menu
    manager->SetGameState(KorvBaseManager::GameStates::Play);
    GlobalVariable::poseMod(engine) = Pose::Aim;
  }
  void Press() { engine.input().QueuePress({270, 480}, true); }
  void Release() { engine.input().QueueRelease(); }
  int Shots() const { return 5 - gun->currentBulletCount(); }
};

TEST(InputStep, AHoldFiresByItselfAtItsLimitAndItsReleaseDoesNothing) {
  Rig rig;
  rig.Press();
  // The frame of the press counts down too: the same float sums as the step's.
  float left = rig.character->holdingDurationLimit;
  int trembleFrame = 0, shotFrame = 0;
  for (int frame = 1; frame <= 400 && !shotFrame; ++frame) {
    rig.Step();
    if (!trembleFrame && rig.character->isShakingHold) trembleFrame = frame;
    if (rig.Shots() == 1) shotFrame = frame;
  }
  int expectedTremble = 0, expectedShot = 0;
  for (int frame = 1; !expectedShot; ++frame) {
    left -= platform::Engine::kHeadlessDeltaTime;
    if (!expectedTremble && left < 5 / 1.75f)
      expectedTremble = frame;
    else if (expectedTremble && left <= 0)
      expectedShot = frame;
  }
  EXPECT_EQ(trembleFrame, expectedTremble);
  EXPECT_EQ(shotFrame, expectedShot);
  EXPECT_NEAR(shotFrame / 60.0, 5, 0.02);
  EXPECT_EQ(rig.Pulses(), 1);
  EXPECT_FALSE(rig.character->isShakingHold);
  rig.Step(70);  // past the shooting delay
  rig.Release();
  rig.Step(10);
  EXPECT_EQ(rig.Shots(), 1);
}

TEST(InputStep, AReleaseShootsAtOnceAndAPressInTheShootingDelayIsDroppedWithItsRelease) {
  Rig rig;
  rig.Press();
  rig.Step(30);
  EXPECT_TRUE(rig.gun->isHolding());
  rig.Release();
  rig.Step();
  EXPECT_EQ(rig.Shots(), 1);
  EXPECT_TRUE(rig.gun->isShootingDelay);

  rig.Step(20);
  rig.Press();  // within the delay: dropped
  rig.Step(45);
  EXPECT_FALSE(rig.gun->isShootingDelay);
  rig.Release();  // its release, after the delay, belongs to no accepted press
  rig.Step();
  EXPECT_EQ(rig.Shots(), 1);
  EXPECT_FALSE(rig.gun->isHolding());

  rig.Press();  // just after the delay: accepted
  rig.Step(5);
  rig.Release();
  rig.Step();
  EXPECT_EQ(rig.Shots(), 2);
  EXPECT_EQ(rig.Pulses(), 2);
}

TEST(InputStep, OnlyTheAimingPoseInPlayTakesInput) {
  struct Case {
    Pose pose;
    KorvBaseManager::GameStates state;
    bool outOfAmmo;
  } cases[] = {{Pose::Move, KorvBaseManager::GameStates::Play, false},
               {Pose::Free, KorvBaseManager::GameStates::Play, false},
               {Pose::Aim, KorvBaseManager::GameStates::Pause, false},
               {Pose::Aim, KorvBaseManager::GameStates::Play, true}};
  for (const Case& c : cases) {
    Rig rig;
    GlobalVariable::poseMod(rig.engine) = c.pose;
    rig.manager->gameState = c.state;
    rig.character->isOutOfAmmo = c.outOfAmmo;
    rig.Press();
    rig.Step(10);
    rig.Release();
    rig.Step(2);
    EXPECT_EQ(rig.Shots(), 0) << static_cast<int>(c.pose);
    EXPECT_FALSE(rig.gun->isHolding());
  }
}

TEST(InputStep, TouchesOnTheInterfaceAreDroppedAndAReleaseThereIsLost) {
  Rig rig;
  // A button on the interface layer in the lower right corner; a plain element elsewhere.
  auto& scene = rig.engine.scene();
  platform::GameObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<platform::Canvas>().referenceResolution = {540, 960};
  auto element = [&](const char* name, int layer, platform::Vector2 corner) {
    platform::GameObject& o = scene.CreateObject(name, &canvas.transform());
    o.layer = layer;
    auto& rect = o.AddComponent<platform::UiRect>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.pivot = {0, 0};
    rect.anchoredPosition = corner;
    rect.sizeDelta = {100, 100};
    o.AddComponent<platform::UiImage>();
  };
  platform::LayerTable::Global().Set(5, std::string(names::layer::kUI));  // as the game's layer table names it
  element("Pause", 5, {440, 0});
  element("Decor", 0, {0, 0});
  rig.Step();

  rig.engine.input().QueuePress({480, 50}, true);
  rig.Step(5);
  rig.Release();
  rig.Step();
  EXPECT_FALSE(rig.gun->isHolding());
  EXPECT_EQ(rig.Shots(), 0);

  rig.engine.input().QueuePress({50, 50});  // a mouse; not the interface layer: aims as usual
  rig.Step(30);
  rig.engine.input().QueueMove({480, 50});
  rig.Release();  // over the button: lost, the hold goes on
  rig.Step();
  EXPECT_EQ(rig.Shots(), 0);
  float left = rig.character->holdingDuration;
  rig.Step(10);
  EXPECT_EQ(rig.character->holdingDuration, left);  // the timer stands still while the mouse rests there
  rig.engine.input().QueueMove({200, 500});
  rig.Step();
  EXPECT_LT(rig.character->holdingDuration, left);  // and resumes off the interface
  rig.engine.input().QueuePress({200, 500});
  rig.Step();
  EXPECT_NEAR(rig.character->holdingDuration, 5 - 1 / 60.0f, 1e-5f);  // a new press restarts it
  EXPECT_EQ(rig.Shots(), 0);
}

TEST(InputStep, WhileTheAimingPoseBuildsThePressDoesNotDrawAndTheReleaseShootsLate) {
  Rig rig;
  rig.mode->isOffAnim = true;
  rig.Press();
  rig.Step(10);
  EXPECT_FALSE(rig.gun->isHolding());
  rig.Release();
  rig.Step();
  double released = rig.Now();
  while (rig.Shots() == 0 && rig.Now() - released < 1) rig.Step();
  EXPECT_NEAR(rig.Now() - released, 0.33, 0.02);
}

TEST(InputStep, OneLongFrameTremblesAndTheShotFollowsInTheNext) {
  Rig rig;
  rig.character->holdingDurationLimit = 0.2f;
  rig.Press();
  rig.engine.Step(0.3f);
  EXPECT_TRUE(rig.character->isShakingHold);
  EXPECT_EQ(rig.Shots(), 0);
  rig.Step();
  EXPECT_EQ(rig.Shots(), 1);
}

}  // namespace
