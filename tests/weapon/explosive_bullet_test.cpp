// The blast of an explosive shot on a game scene built in code: what it finds, where it says
// each target was hit, and how long it stays.

#include <gtest/gtest.h>

#include <memory>

#include "base/names.h"
#include "enemies/dead_insect.h"
#include "tests/flow/game_scene.h"
#include "weapon/bullet_controller.h"
#include "weapon/explosive_bullet.h"

using platform::Vector3;

namespace {

constexpr float kFrame = platform::Engine::kHeadlessDeltaTime;

struct BlastScene : game_test::GameScene {
  BlastScene() {
    Start();
    bullet = std::make_shared<platform::Template>("Bullet");
    platform::GameObject& root = bullet->CreateObject("Bullet", nullptr);
    root.tag = names::tag::kBullet;
    auto& body = root.AddComponent<platform::Rigidbody>();
    root.AddComponent<platform::SphereCollider>().isTrigger = true;
    root.AddComponent<platform::SphereCollider>().radius = 0.04f;
    root.AddComponent<BulletController>().bulletRB = &body;
    hub->bullet = bullet;
    hub->fpsGun = gun;
    blast = std::make_shared<platform::Template>("Blast");
    blast->CreateObject("Blast", nullptr).AddComponent<ExplosiveBullet>();
  }
  // A corpse whose spine floats weightless, so a push shows as its velocity after one step.
  DeadInsect& Corpse(Vector3 at) {
    platform::GameObject& object = engine.scene().CreateObject("Corpse");
    object.transform().SetPosition(at);
    auto& spine = object.AddComponent<platform::Rigidbody>();
    spine.useGravity = false;
    object.AddComponent<platform::SphereCollider>().radius = 0.2f;
    object.AddComponent<platform::SphereCollider>().center = {0, 0.3f, 0};  // a second part in reach
    auto& corpse = object.AddComponent<DeadInsect>();
    corpse.spineObj = &spine;
    corpse.upForce = 0;
    return corpse;
  }
  ExplosiveBullet& Blast(Vector3 at) {
    return *engine.scene()
                .Instantiate(blast->root(), at, platform::Quaternion::identity())
                .GetComponent<ExplosiveBullet>();
  }

  std::shared_ptr<platform::Template> bullet, blast;
};

TEST(ExplosiveBullet, HitsATargetOnceAtItsPositionScaledTowardsTheWorldOrigin) {
  struct Case {
    Vector3 target;
    Vector3 push;  // N: 220 per metre from the corpse to the hit point
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{100, 0, 50}, {-220, 0, -110}},  // hit at (99, 0, 49.5)
      {{-10, 0, 0}, {22, 0, 0}},
  };
  for (const Case& c : cases) {
    BlastScene game;
    game.Step();
    DeadInsect& corpse = game.Corpse(c.target);
    ExplosiveBullet& blast = game.Blast(c.target + Vector3{0.1f, 0, 0});
    ASSERT_EQ(blast.targets().size(), 1u);  // two colliders in reach, one target
    game.Step();
    const Vector3 velocity = corpse.spineObj->velocity();
    const Vector3 expected = c.push * platform::Time::fixedDeltaTime;  // one step of force on 1 kg
    EXPECT_NEAR(velocity.x, expected.x, 1e-3f) << c.target.x;
    EXPECT_NEAR(velocity.z, expected.z, 1e-3f) << c.target.x;
  }
}

TEST(ExplosiveBullet, WithNothingInReachGoesHalfASecondLaterHavingHitNothing) {
  BlastScene game;
  game.Step();
  DeadInsect& far = game.Corpse({0, 0, 3});
  ExplosiveBullet& blast = game.Blast({0, 0, 0});
  EXPECT_TRUE(blast.targets().empty());
  platform::Ref<platform::GameObject> object = &blast.gameObject();
  game.Step(static_cast<int>(ExplosiveBullet::kLifetime / kFrame) - 1);
  EXPECT_TRUE(object);
  game.Step(2);
  EXPECT_FALSE(object);
  EXPECT_EQ(far.spineObj->velocity().magnitude(), 0);
  EXPECT_TRUE(game.Events("error").empty());
}

}  // namespace
