/*
 * Runs the gun, its hold routine, the crosshair and the sling models in a scene built in code.
 * Each test makes its own WeaponScene, advances it frame by frame with Step, and reads the results
 * from public fields, from the bullets in the scene or from the recorded trace. Tests that aim
 * take three steps first, because the aim ray follows the pointer one physics step late. Tests
 * that read the trace clear it just before the act, so only that act's events are compared.
 */
#include "weapon/gun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/global_variable.h"
#include "tests/platform/expect_near.h"
#include "tests/weapon/weapon_scene.h"

using platform::Color;
using platform::Vector3;
using weapon_test::WeaponScene;
using State = SlingCrosshair::CrosshairState;

namespace {

// The force the hold gives at a progress d, for a hold that has passed through every window
// before it.
float ForceAt(float d) {
  // The offset 0.2 is the weakest force. At d 1.5 the result is 0.3 + 0.2 = 0.5, and from 1.7 to
  // 2.2 it stays at 0.7. In the next window the lower clamp holds 0.8 until d 2.8, then the force
  // climbs to 1 at d 3.
  if (d <= 1.2f) return 0.2f;
  if (d <= 2.2f) return std::clamp(d - 1.2f, 0.0f, 0.5f) + 0.2f;
  if (d <= 3.2f) return std::clamp(d - 2.2f, 0.6f, 0.8f) + 0.2f;
  return 1.0f;
}

// Compares the force with ForceAt on each frame of one long hold, and notes when the progress
// first reaches each bound.
TEST(HoldTiming, ForceFollowsTheWindowsFrameByFrameUntilTheRoutineEnds) {
  WeaponScene game;
  game.gun->bulletForce = 0.55f;  // left from an earlier hold
  game.gun->Draw();
  double drawn = game.Now();
  struct Crossing {
    float bound;
    double at = 0;
  } crossings[] = {{1.2f}, {2.2f}, {3.2f}, {5.2f}, {7.2f}};
  // 14 seconds outlast the last expected crossing at 13.04, so the routine has ended by itself
  // when the loop stops.
  while (game.Now() - drawn < 14) {
    game.Step();
    float d = game.gun->holdingDuration;
    // The small margin keeps rounding in the summed time from counting a frame at the 0.48 s mark
    // as an earlier one.
    if (game.Now() - drawn < 0.48 - 1e-6) {
      ASSERT_EQ(game.gun->bulletForce, 0.55f) << "nothing changes before the first update";
      continue;
    }
    ASSERT_NEAR(game.gun->bulletForce, ForceAt(d), 1e-5f) << "progress " << d;
    // A zero time means the bound has not been reached yet, so only the first frame at or past it
    // is stored.
    for (Crossing& c : crossings)
      if (c.at == 0 && d >= c.bound) c.at = game.Now() - drawn;
  }
  // Each window starts on the frame after the last one ended: up to a frame late per window.
  const double expected[] = {0.84, 1.19, 1.71, 3.04, 13.04};
  // The allowance grows with the number of windows passed, from one frame plus 5 ms at 1.2 to five
  // frames plus 5 ms at 7.2.
  for (size_t i = 0; i < std::size(crossings); ++i)
    EXPECT_NEAR(crossings[i].at, expected[i], (i + 1) / 60.0 + 0.005) << crossings[i].bound;
  EXPECT_FLOAT_EQ(game.gun->holdingDuration, 7.2f);
  EXPECT_TRUE(game.gun->isHolding());  // ended by itself: kept until the next stop
  game.gun->StopHoldingCounter();
  EXPECT_FALSE(game.gun->isHolding());
  EXPECT_EQ(game.gun->holdingDuration, game.gun->defaultHoldingDuration);
}

// Three separate scenes: a start at the very end, a start inside a window, and frames long enough
// to overshoot a bound.
TEST(HoldTiming, StartValuesAndLongFramesCrossOneBoundAFrame) {
  {
    // A start at 7.2 is already on the last bound, so no window is left to run. The force reads
    // 0.2, not the 1 of a hold that came through the windows, and the crosshair is never scaled.
    WeaponScene game;
    game.gun->defaultHoldingDuration = 7.2f;
    game.gun->Draw();
    game.Step(60);
    EXPECT_EQ(game.gun->bulletForce, 0.2f);
    EXPECT_EQ(game.crosshair->pointerScale, Vector3::one());
  }
  {
    // A start of 2.5 only selects the window from 2.2 to 3.2. Progress then runs from that
    // window's lower bound, so after one update it lies between 2.2 and 2.3, and the force is the
    // window's floor, 0.6 + 0.2.
    WeaponScene game;
    game.gun->defaultHoldingDuration = 2.5f;
    game.gun->Draw();
    game.Step(29);
    game.Step();  // the first update, in the second green window
    EXPECT_GT(game.gun->holdingDuration, 2.2f);
    EXPECT_LT(game.gun->holdingDuration, 2.3f);
    EXPECT_FLOAT_EQ(game.gun->bulletForce, 0.8f);
  }
  {
    // Frames of a third of a second: a window that fills stops exactly on its upper bound,
    // and the next one starts in the frame after.
    WeaponScene game;
    game.gun->Draw();
    game.Step(29);
    const float bounds[] = {0, 1.2f, 2.2f, 3.2f, 5.2f, 7.2f};
    // Counts the bounds at or below d. A value exactly on a bound belongs to the window above it:
    // 1.1 gives 1 and 1.2 gives 2, so a stop on the bound shows up as a crossing.
    auto window = [&](float d) {
      return std::upper_bound(std::begin(bounds), std::end(bounds), d) - std::begin(bounds);
    };
    std::vector<float> stops;
    for (int i = 0; i < 60; ++i) {
      float before = game.gun->holdingDuration;
      game.engine.Step(1);
      float after = game.gun->holdingDuration;
      // A long frame may leave one window but not skip the next. The value noted is where the
      // progress stopped, which the list below requires to be the bound itself.
      if (window(after) != window(before)) {
        ASSERT_EQ(window(after), window(before) + 1) << before << " to " << after;
        stops.push_back(after);
      }
    }
    EXPECT_EQ(stops, (std::vector<float>{1.2f, 2.2f, 3.2f, 5.2f, 7.2f}));
  }
}

// Each row gives a state, a progress t, and the scale and colour expected there. A t outside 0 to
// 1 acts as the nearer end: Yellow at 2 equals Yellow at 1, and Green at -1 equals the end of
// Yellow. Red blends its colour over the first tenth only, while its size grows over the whole
// range: at 0.05 the colour is halfway but the scale is just 1 + 5 * 0.05 = 1.25.
TEST(Crosshair, EachWindowBlendsSizeAndColourFromWhereTheLastEnded) {
  WeaponScene game;
  SlingCrosshair& c = *game.crosshair;
  struct Case {
    State state;
    float t;
    float scale;
    Color color;
  } cases[] = {
      {State::Yellow, 0, 3, Color::white()},   {State::Yellow, 1, 1.55f, {1, 1, 0, 1}},
      {State::Yellow, 2, 1.55f, {1, 1, 0, 1}}, {State::Green, 0.5f, 1.4f, {0.5f, 1, 0, 1}},
      {State::Green2, 1, 1, {0, 0.5f, 0, 1}},  {State::Red, 0.05f, 1.25f, {0.5f, 0.25f, 0, 1}},
      {State::Red, 0.1f, 1.5f, {1, 0, 0, 1}},  {State::Red, 1, 6, {1, 0, 0, 1}},
      {State::Green, -1, 1.55f, {1, 1, 0, 1}},
  };
  // The rows are not in playing order, and Green at -1 even follows Red, so the result must depend
  // on the arguments alone and not on the call before.
  for (const Case& k : cases) {
    c.DrawingCrosshairAnimation(k.t, k.state);
    EXPECT_NEAR(c.pointerScale.x, k.scale, 1e-5f) << static_cast<int>(k.state) << " " << k.t;
    platform::test::ExpectNear(c.pointer->transform().localScale(), Vector3::one() * k.scale);
    EXPECT_EQ(c.pointer->color, k.color) << static_cast<int>(k.state) << " " << k.t;
  }
  // Puts back the image's colour and size but leaves pointerScale, which still holds the 1.55 of
  // the last row.
  c.ResetSlider();
  EXPECT_EQ(c.pointer->color, Color::white());
  EXPECT_EQ(c.pointer->transform().localScale(), Vector3::one());
  EXPECT_NEAR(c.pointerScale.x, 1.55f, 1e-5f);  // the last computed scale stays
}

TEST(Gun, AShotThrowsAtTheAimPointAndCountsDown) {
  WeaponScene game;
  // The box is 1 m deep and centred at z 12, so its near face, where the ray lands, is at 11.5.
  game.AddTarget("Far", {0, 1.6f, 12}, {1, 1, 1});
  game.Step(3);  // the pointer is placed in one physics step, the ray follows it in the next
  platform::test::ExpectNear(game.gun->aimPoint(), {0, 1.6f, 11.5f}, 1e-3f);
  EXPECT_EQ(game.ammoText->text, "3");
  GlobalVariable::poseMod(game.engine) = GlobalConstants::PoseMods::Aim;  // the crosshair shows only while aiming
  game.manager->SetGameState(KorvBaseManager::GameStates::Play);
  game.gun->Draw();
  // With the step after it this makes 29 frames, about 0.483 s: the first frame past the 0.48 s at
  // which the hold starts to update.
  game.Step(28);
  EXPECT_FALSE(game.crosshair->crosshairParent->activeSelf());
  game.Step();
  EXPECT_TRUE(game.crosshair->crosshairParent->activeSelf());
  EXPECT_TRUE(game.gun->fakeBullet->activeSelf());

  game.ClearTrace();
  game.gun->Shoot();
  EXPECT_EQ(game.gun->currentBulletCount(), 2);
  EXPECT_EQ(game.ammoText->text, "2");
  EXPECT_EQ(game.Events("log"), std::vector<std::string>{"_currentBulletCount: 2"});
  EXPECT_TRUE(game.gun->isShootingDelay);
  EXPECT_FALSE(game.crosshair->crosshairParent->activeSelf());
  EXPECT_FALSE(game.gun->fakeBullet->activeSelf());
  EXPECT_FALSE(game.gun->isHolding());
  ASSERT_EQ(game.Bullets().size(), 1u);
  BulletController& bullet = *game.Bullets()[0];
  platform::test::ExpectNear(bullet.transform().position(), game.muzzle->position());
  // The muzzle is 0.2 m below the eye, so the shot must point from the muzzle to the aim point and
  // not simply along the view.
  platform::test::ExpectNear(bullet.transform().forward(),
                             (Vector3{0, 1.6f, 11.5f} - game.muzzle->position()).normalized());
  // The bullet carries the force the gun had at the moment of the shot.
  EXPECT_FLOAT_EQ(bullet.holdingDuration, game.gun->bulletForce);
  EXPECT_EQ(game.Pulses(), 1);

  double shot = game.Now();
  while (game.gun->isShootingDelay) game.Step();
  EXPECT_NEAR(game.Now() - shot, 1, 0.02);
  EXPECT_EQ(game.Pulses(), 1);  // one pulse a shot
  // These two use up the remaining bullets. The fourth call below finds none: the count stays at 0
  // instead of going negative, and no fourth bullet appears.
  game.gun->Shoot();
  game.gun->Shoot();  // the delay holds back the character's input, not the gun
  EXPECT_EQ(game.gun->currentBulletCount(), 0);
  game.gun->Shoot();
  EXPECT_EQ(game.gun->currentBulletCount(), 0);
  EXPECT_EQ(game.Bullets().size(), 3u);
  game.gun->ReloadNoAnimation();
  EXPECT_EQ(game.ammoText->text, "3");
}

TEST(Gun, AMissAimsFarAlongTheRayInsteadOfAtTheWorldOrigin) {
  WeaponScene game;
  game.Step(3);
  EXPECT_FALSE(game.gun->aimHit());
  float nearPlane = game.camera->lens.nearClipPlane;
  // The expected distance is counted from the near plane, not from the eye, hence the sum.
  platform::test::ExpectNear(game.gun->aimPoint(), weapon_test::kEye + Vector3{0, 0, nearPlane + Gun::kMissDistance},
                             1e-2f);
  game.gun->Shoot();
  BulletController& bullet = *game.Bullets()[0];
  EXPECT_GT(bullet.transform().forward().z, 0.99f);  // not down at the world origin
  platform::test::ExpectNear(bullet.target, game.gun->aimPoint());
}

TEST(Gun, TheLastShotFailsTheLevelAsItLeavesAndAHitAfterwardsAddsNothing) {
  // One bullet makes the first shot also the last.
  WeaponScene game({.bulletCount = 1});
  GlobalVariable::poseMod(game.engine) = GlobalConstants::PoseMods::Aim;
  auto& target = game.AddTarget("Rat", {0, 1.6f, 6}, {0.3f, 0.3f, 0.3f});
  game.Step(3);
  game.ClearTrace();
  game.gun->Shoot();
  // Keeps the order of events across the three kinds. The failure must come before the count is
  // logged, and all of it within Shoot, as no frame is stepped in between.
  std::vector<std::string> kinds;
  for (const auto& e : game.trace)
    if (e.kind == "log" || e.kind == "analytics" || e.kind == "state")
      kinds.push_back(e.kind + ":" + e.Text("text") + e.Text("status") + e.Text("value"));
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"log:FAILED!", "analytics:fail", "state:Fail", "log:_currentBulletCount: 0"}));
  EXPECT_EQ(game.ammoText->text, "0");
  // One second at that speed covers about 8 m, enough to reach the target 6 m away.
  game.Step(60);  // 8 m/s at the weakest force
  EXPECT_EQ(target.layersHit.size(), 1u);
  // The one event is the failure from the shot itself; the hit that lands later must not report a
  // second result.
  EXPECT_EQ(game.Events("analytics").size(), 1u);
}

// Reported hits wait for the physics step to be over, then each is applied once, in the frame
// that reported it.
TEST(Gun, ReportedHitsAreAppliedOnceEachAfterTheStep) {
  // The same hit is reported twice on purpose: equal reports are not merged, so two banners are
  // due.
  WeaponScene game;
  game.Step();
  game.ClearTrace();
  Hit headshot({}, {0, 1.6f, 6});
  headshot.isHeadshot = true;
  game.gun->ReportHit(headshot);
  game.gun->ReportHit(headshot);
  // Counts over the whole trace since it was cleared, so a hit applied again in a later frame
  // would raise the number above 2.
  auto banners = [&] { return std::ranges::count(game.Events("log"), std::string("Headshot!")); };
  EXPECT_EQ(banners(), 0);
  game.Step();
  EXPECT_EQ(banners(), 2);
  game.Step(5);
  EXPECT_EQ(banners(), 2);
}

TEST(Gun, DrawingZoomsInLateAndAShotZoomsBackAtOnce) {
  WeaponScene game;
  // A reference to the live lens, so each check below reads the current value.
  float& fov = game.hub->fpsVirtualCamera->lens.fieldOfView;
  fov = 60;
  game.gun->Draw();
  game.Step(15);  // 0.25 s
  EXPECT_NEAR(fov, 60, 0.01f);
  // 63 frames since the draw, 1.05 s, by which time the view has reached 70. After the shot 18
  // frames, 0.3 s, are enough to return to 60.
  game.Step(48);
  EXPECT_NEAR(fov, 70, 0.01f);
  game.gun->Shoot();
  game.Step(18);
  EXPECT_NEAR(fov, 60, 0.01f);
}

}  // namespace

namespace {

TEST(SlingModels, TheFirstFiveLevelsHoldTheWoodenSlingAndTheRestTheSteelOne) {
  WeaponScene game;
  platform::GameObject& wood = game.engine.scene().CreateObject("Wood");
  platform::GameObject& steel = game.engine.scene().CreateObject("Steel");
  game.sling->primarySling = &wood;
  game.sling->secondarySling = &steel;
  // 5 and 6 lie on either side of the change, and 3 after 12 checks the way back. Both objects
  // live through the whole loop, so each call must also hide the one shown before.
  for (int level : {1, 5, 6, 12, 3}) {
    game.sling->ChangeSling(level);
    EXPECT_EQ(wood.activeSelf(), level <= 5) << level;
    EXPECT_EQ(steel.activeSelf(), level > 5) << level;
  }
}

}  // namespace
