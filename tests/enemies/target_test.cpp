/*
 * Checks how corpses and props answer a hit: the push they get, what they record in the Hit, and
 * how a breakable prop gives way to shards. The tests build an engine holding one body, add the
 * component under test to its object and call the hit method directly, with no bullet in flight.
 * Pushes are then read back as the body's velocity after a single physics step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "enemies/dead_insect.h"
#include "enemies/interactable_objects.h"
#include "flow/korv_base_manager.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/trace.h"
#include "tests/platform/expect_near.h"
#include "weapon/bullet_controller.h"

namespace {

using platform::Vector3;

// A body of 1 kg without gravity at (0, 1, 0): a push in force mode shows as a velocity of
// force * 0.02 s after one physics step.
struct Target {
  Target() {
    engine.log().SetEcho(false);
    // The listener holds this object's address, so a Target must stay where it was constructed.
    tracing = engine.Service<platform::Trace>().AddListener([this](const platform::TraceEvent& e) {
      if (e.kind == "warning") warnings.push_back(e.Text("text"));
    });
    root = &engine.scene().CreateObject("Target");
    root->transform().SetPosition({0, 1, 0});
    body = &root->AddComponent<platform::Rigidbody>();
    body->useGravity = false;
    root->AddComponent<platform::SphereCollider>();
  }
  Vector3 VelocityAfterAStep() {
    // The frame lasts exactly one fixed step; with more steps the push would no longer show as
    // force * 0.02 s.
    engine.Step(platform::Time::fixedDeltaTime);
    return body->velocity();
  }

  platform::Engine engine;
  platform::GameObject* root = nullptr;
  platform::Rigidbody* body = nullptr;
  std::vector<std::string> warnings;
  // Last member, so it is destroyed before the warnings its listener appends to.
  platform::Subscription tracing;
};

struct PushCase {
  Vector3 hitPoint;
  Vector3 velocity;  // after one step: (upForce * up - 220 (p - hit)) * 0.02 / 1 kg
};
// In the last row p - hit is (0, 1, 2), so the force is 750 - 220 = 530 N up and -440 N along z;
// times 0.02 s that gives 10.6 and -8.8.
const PushCase kPushes[] = {
    {{0, 1, 0}, {0, 15, 0}},          // at the root: straight up, 750 N
    {{1, 1, 0}, {4.4f, 15, 0}},       // 1 m aside: 220 N towards the hit point
    {{0, 0, -2}, {0, 10.6f, -8.8f}},  // below and behind
};

TEST(Corpse, EveryPushIsUpwardsAndTowardsTheHitPoint) {
  for (const PushCase& c : kPushes)
    for (bool death : {true, false}) {
      // A new body for each push, since velocities would add up on a shared one.
      Target t;
      auto& corpse = t.root->AddComponent<DeadInsect>();
      corpse.spineObj = t.body;
      death ? corpse.DeathAnimation(c.hitPoint) : corpse.DeadInsectHitted(c.hitPoint);
      platform::test::ExpectNear(t.VelocityAfterAStep(), c.velocity, 1e-3f);
    }
}

TEST(Props, MovableAndExplosivePropsArePushedAlike) {
  for (auto kind : {InteractableObjects::ObjectType::Moveable, InteractableObjects::ObjectType::Explosive})
    for (const PushCase& c : kPushes) {
      Target t;
      auto& prop = t.root->AddComponent<InteractableObjects>();
      prop.objectType = kind;
      prop.objectBody = t.body;
      // With this direction the prop is expected to match the corpse's table row for row.
      prop.hitDirection = {0, 1, 0};
      prop.GetHit(c.hitPoint);
      platform::test::ExpectNear(t.VelocityAfterAStep(), c.velocity, 1e-3f);
      EXPECT_TRUE(t.root->activeSelf());
    }
}

TEST(Props, TargetsRecordThemselvesInTheHit) {
  Target t;
  auto& corpse = t.root->AddComponent<DeadInsect>();
  auto& prop = t.root->AddComponent<InteractableObjects>();
  // One Hit passes through both targets, so each must fill its own field and leave the other's
  // alone.
  Hit hit({}, {}, platform::LayerTable::Global().NameToLayer("Head"));
  corpse.GetHitted(hit);
  prop.GetHitted(hit);
  EXPECT_EQ(hit.deadEnemy.get(), &corpse);
  EXPECT_EQ(hit.interactableObject.get(), &prop);
  EXPECT_FALSE(hit.isHeadshot);  // only an insect has a head
}

// A shards template: two proper pieces and one without a body, which is skipped with a warning.
std::shared_ptr<platform::Template> Shards() {
  auto shards = std::make_shared<platform::Template>("Templates/Shards");
  platform::GameObject& root = shards->CreateObject("Shards", nullptr);
  for (const char* name : {"A", "B"}) {
    platform::GameObject& piece = shards->CreateObject(name, &root);
    piece.AddComponent<platform::MeshRenderer>();
    // Gravity would pull the upward speed down during the step and could take it below the lower
    // bound tested later.
    piece.AddComponent<platform::Rigidbody>().useGravity = false;
    piece.AddComponent<platform::BoxCollider>().size = {0.05f, 0.05f, 0.05f};
  }
  shards->CreateObject("Loose", &root).AddComponent<platform::MeshRenderer>();
  return shards;
}

TEST(Props, ABreakablePropShattersIntoShardsThatFadeAndGo) {
  Target t;
  auto& prop = t.root->AddComponent<InteractableObjects>();
  auto shards = Shards();
  prop.glassObj = shards;
  prop.glassSpawnObj = &t.root->transform();
  prop.GetHit({});
  EXPECT_FALSE(t.root->activeSelf());
  // No frame has been stepped yet, so the warning has to come from within GetHit.
  EXPECT_THAT(t.warnings, testing::ElementsAre(testing::HasSubstr("Loose")));
  // The shards are looked for among the scene's roots: as children of the prop they would be
  // switched off with it.
  platform::GameObject* copy = nullptr;
  for (auto* root : t.engine.scene().roots())
    if (root->name == "Shards") copy = root;
  ASSERT_NE(copy, nullptr);
  auto pieces = copy->GetComponentsInChildren<platform::Rigidbody>();
  ASSERT_EQ(pieces.size(), 2u);
  t.engine.Step(platform::Time::fixedDeltaTime);
  for (auto* piece : pieces) {
    const Vector3 v = piece->velocity();  // impulses of 1.2..2.7 up and up to 2.7 aside, on 1 kg
    EXPECT_GE(v.y, 1.2f - 1e-3f);
    EXPECT_LE(v.y, 2.7f + 1e-3f);
    EXPECT_LE(std::abs(v.x), 2.7f + 1e-3f);
    EXPECT_LE(std::abs(v.z), 2.7f + 1e-3f);
  }
  // Two seconds on, the pieces with a body must have begun to fade; Loose is left out of that
  // check.
  for (int i = 0; i < 120; ++i) t.engine.Step(1 / 60.0f);
  for (auto* renderer : copy->GetComponentsInChildren<platform::MeshRenderer>())
    if (renderer->gameObject().name != "Loose") {
      EXPECT_LT(renderer->material.color.a, 1);
    }
  // The plain pointer would dangle once the shards are destroyed, whereas the Ref then tests
  // false.
  platform::Ref<platform::GameObject> gone = copy;
  for (int i = 0; i < 60 * 3; ++i) t.engine.Step(1 / 60.0f);  // 4.5 s after the hit
  EXPECT_FALSE(gone);
}

}  // namespace
