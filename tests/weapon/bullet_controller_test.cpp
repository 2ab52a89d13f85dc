/*
 * Checks a thrown stone from launch to end: which collider it strikes, what stops it, how it is
 * aimed and how long it lives. Each test builds a scene, places targets or obstacles ahead of the
 * muzzle and throws through one helper, which leaves the bullet already launched. Aim and launch
 * speed can therefore be read at once, while hits need the scene stepped. Targets record the layer
 * of each collider struck, so the length of that list counts the hits and its values name the
 * part.
 */
#include "weapon/bullet_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "enemies/interactable_objects.h"
#include "platform/render.h"
#include "tests/platform/expect_near.h"
#include "tests/weapon/weapon_scene.h"

using platform::Vector3;
using weapon_test::Target;
using weapon_test::WeaponScene;

namespace {

// Throws one shot at full force from the muzzle at a point.
BulletController& Throw(WeaponScene& game, Vector3 at) {
  // The force is set before the launch, because SetVariables already gives the body its speed: 40
  // m/s at a force of 1.
  game.gun->bulletForce = 1;
  auto& shot = game.engine.scene().Instantiate(game.bulletTemplate->root(), game.muzzle->position(), {});
  auto& bullet = *shot.GetComponent<BulletController>();
  bullet.SetVariables(at);
  return bullet;
}

TEST(Bullet, AFastSmallShotNeverPassesThroughAnInsectBetweenTwoSteps) {
  // 40 m/s is 0.8 m a step: more than the 0.3 m target and the 0.1 m trigger together.
  for (float z = 3.0f; z < 3.8f; z += 0.1f) {
    // A new scene for each distance, so no earlier shot or target interferes. The distances span
    // one 0.8 m step in 0.1 m shifts, so the target falls at different points between two steps.
    WeaponScene game;
    Target& rat = game.AddTarget("Rat", {0, 1.4f, z}, {0.3f, 0.3f, 0.3f});
    BulletController& bullet = Throw(game, {0, 1.4f, z});
    EXPECT_NEAR(bullet.bulletRB->velocity().magnitude(), 40, 1e-3f);
    game.Step(30);
    // Comparing the whole list checks both that there was a single hit and that it was on layer
    // 11.
    EXPECT_EQ(rat.layersHit, std::vector<int>{11}) << "target at " << z;
    EXPECT_TRUE(game.Bullets().empty());
  }
}

TEST(Bullet, OneShotMakesOneHitAndTheFirstColliderTouchedNamesIt) {
  WeaponScene game;
  // Two targets inside one step's travel, and an insect whose head is in front of its body.
  Target& first = game.AddTarget("First", {0, 1.4f, 3}, {0.3f, 0.3f, 0.3f});
  Target& second = game.AddTarget("Second", {0, 1.4f, 3.35f}, {0.3f, 0.3f, 0.3f});
  Throw(game, {0, 1.4f, 3});
  game.Step(30);
  // The boxes reach from z = 2.85 to 3.15 and from 3.2 to 3.5, so one step can cover both; the sum
  // catches a shot that counts twice.
  EXPECT_EQ(first.layersHit.size() + second.layersHit.size(), 1u);

  Target& rat = game.AddTarget("Rat", {2, 1.4f, 4}, {0.3f, 0.3f, 0.6f});
  platform::GameObject& head = game.engine.scene().CreateObject("Head", &rat.transform());
  head.layer = 19;
  head.transform().SetLocalPosition({0, 0, -0.4f});
  head.AddComponent<platform::BoxCollider>().size = {0.2f, 0.2f, 0.2f};
  // Moved sideways to x = 2, so the second shot passes clear of the two targets at x = 0.
  game.muzzle->SetPosition({2, 1.4f, 0});
  Throw(game, {2, 1.4f, 4});
  game.Step(30);
  // The head is a child with its own collider, yet its hit lands in the rat's list, under the
  // head's layer 19.
  EXPECT_EQ(rat.layersHit, std::vector<int>{19});
}

TEST(Bullet, AWallStopsTheShotAndSolidContactsSlowItWithoutLosingTheHit) {
  {
    WeaponScene game;
    game.AddWall(2);
    Target& behind = game.AddTarget("Behind", {0, 1.4f, 2.5f}, {0.3f, 0.3f, 0.3f});
    BulletController& bullet = Throw(game, {0, 1.4f, 2.5f});
    game.Step(12);
    EXPECT_TRUE(behind.layersHit.empty());
    EXPECT_LT(bullet.bulletRB->velocity().magnitude(), 20);  // the contact halved what was left
  }
  {
    // Slowed to a quarter (two contacts) the shot still counts: its speed is compared with
    // the body at rest before the launch.
    WeaponScene game;
    Target& rat = game.AddTarget("Rat", {0, 1.4f, 4}, {0.3f, 0.3f, 0.3f});
    BulletController& bullet = Throw(game, {0, 1.4f, 4});
    // That leaves 10 m/s, or 0.2 m a step, so the 40 steps below allow 8 m of travel for a target
    // at z = 4.
    bullet.bulletRB->SetVelocity(bullet.bulletRB->velocity() * 0.25f);
    game.Step(40);
    EXPECT_EQ(rat.layersHit.size(), 1u);
  }
}

TEST(Bullet, AThinBoardStopsAFullThrowAndAGlassPaneInItsWayShatters) {
  // 40 m/s is 0.8 m a step against 1 cm of board or glass, a rat behind it.
  for (bool glass : {false, true})
    for (float z = 2.0f; z < 2.8f; z += 0.1f) {
      SCOPED_TRACE(testing::Message() << (glass ? "pane" : "board") << " at " << z);
      WeaponScene game;
      platform::GameObject& board = game.engine.scene().CreateObject(glass ? "Pane" : "Board");
      board.transform().SetPosition({0, 1.4f, z});
      board.AddComponent<platform::BoxCollider>().size = {4, 4, 0.01f};
      if (glass) {
        auto& pane = board.AddComponent<InteractableObjects>();
        auto shards = std::make_shared<platform::Template>("Shards");
        // The inner call runs first and makes the root that the piece hangs from.
        platform::GameObject& piece = shards->CreateObject("Piece", &shards->CreateObject("Shards", nullptr));
        piece.AddComponent<platform::MeshRenderer>();
        piece.AddComponent<platform::Rigidbody>();
        pane.glassObj = shards;
        pane.glassSpawnObj = &board.transform();
      }
      Target& rat = game.AddTarget("Rat", {0, 1.4f, z + 1}, {0.3f, 0.3f, 0.3f});
      // Held as a Ref, since the pane case destroys the shot and the Ref then tests false, where a
      // plain reference would dangle.
      platform::Ref<platform::GameObject> shot = &Throw(game, {0, 1.4f, z + 1}).gameObject();
      game.Step(30);
      EXPECT_TRUE(rat.layersHit.empty());
      if (glass) {
        EXPECT_FALSE(board.activeSelf());
        EXPECT_FALSE(shot) << "the pane took the hit";
      } else {
        ASSERT_TRUE(shot);
        EXPECT_LT(shot->transform().position().z, z);
      }
    }
}

TEST(Bullet, AimsStraightWithoutSpreadLiftsWithTheUpwardForceAndEndsWithinFiveSeconds) {
  WeaponScene game({.upwardForce = 0.5f});
  BulletController& straight = Throw(game, {0, 1.4f, 30});
  platform::test::ExpectNear(straight.transform().forward(),
                             (Vector3{0, 1.4f, 30} - game.muzzle->position()).normalized());
  EXPECT_GT(straight.bulletRB->velocity().y, 4.9f);  // 0.5 N s on 0.1 kg, upwards
  // Aiming at the muzzle itself gives a direction of zero length; the shot then keeps the identity
  // rotation and flies along +Z.
  BulletController& onItself = Throw(game, game.muzzle->position());
  EXPECT_EQ(onItself.transform().rotation(), platform::Quaternion::identity());
  platform::test::ExpectNear(onItself.bulletRB->velocity(), {0, 5, 40}, 1e-3f);

  // No step has run since the two throws, so both lifetimes count from here; the 6 s bound ends
  // the loop if a shot never goes.
  double launched = game.Now();
  while (!game.Bullets().empty() && game.Now() - launched < 6) game.Step();
  EXPECT_NEAR(game.Now() - launched, 5, 0.02);
  EXPECT_TRUE(game.Events("state").size() <= 1u);  // no failure for shots that were not the last
}

TEST(Bullet, SpreadScattersWithinItsRangeInWorldAxes) {
  WeaponScene game({.spread = 0.5f});
  for (int i = 0; i < 20; ++i) {
    BulletController& bullet = Throw(game, {0, 1.4f, 10});
    // Stretches the forward direction until it reaches the plane z = 10, giving the aimed point
    // relative to the muzzle. With the muzzle at z = 0, a forward of x = 0.03 and z close to 1
    // gives an offset of about 0.3 m.
    Vector3 aim = bullet.transform().forward() * (10 - game.muzzle->position().z) / bullet.transform().forward().z;
    EXPECT_LE(std::abs(aim.x), 0.5f + 1e-3f);
    EXPECT_LE(std::abs(aim.y), 0.5f + 1e-3f);
  }
}

}  // namespace
