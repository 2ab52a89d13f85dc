// The simple projectile of the level templates: it hurts the player and ends on walls and on
// the default layer.
#include "weapon/bullet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/names.h"
#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/physics.h"
#include "tests/frames.h"
#include "tests/platform/expect_near.h"
#include "ui/damage_manager.h"

using platform::Vector3;

namespace {

struct Range {
  // The layer table names only "Default", at defaultLayer (-1: nowhere).
  explicit Range(int defaultLayer = 0) : savedLayers(platform::LayerTable::Global()) {
    platform::LayerTable::Global().Clear();
    platform::LayerTable::Global().Set(defaultLayer, std::string(names::layer::kDefault));
    engine.log().SetEcho(false);
    engine.Service<platform::Physics>().SetGravity({});
    effect = std::make_shared<platform::Template>("Splash");
    effect->CreateObject("Splash", nullptr);
  }

  // A shot at the origin flying along +Z at 10 m/s.
  Bullet& Fire() {
    platform::GameObject& o = engine.scene().CreateObject("Shot");
    o.AddComponent<platform::Rigidbody>().SetVelocity({0, 0, 10});
    o.AddComponent<platform::SphereCollider>().radius = 0.05f;
    auto& trigger = o.AddComponent<platform::SphereCollider>();
    trigger.isTrigger = true;
    trigger.radius = 0.1f;
    Bullet& bullet = o.AddComponent<Bullet>();
    bullet.wallParticle = effect;
    shot = &o;
    return bullet;
  }
  // A box across the path at z = 1.
  platform::GameObject& Obstacle(std::string_view tag, int layer, bool trigger = false) {
    platform::GameObject& o = engine.scene().CreateObject("Obstacle");
    o.tag = tag;
    o.layer = layer;
    o.transform().SetPosition({0, 0, 1});
    auto& box = o.AddComponent<platform::BoxCollider>();
    box.size = {2, 2, 0.2f};
    box.isTrigger = trigger;
    return o;
  }
  void Step(int frames) { test::StepFrames(engine, frames); }
  bool ShotAlive() { return engine.scene().Find("/Shot") != nullptr; }
  ~Range() { platform::LayerTable::Global() = savedLayers; }

  const platform::LayerTable savedLayers;
  platform::Engine engine;
  std::shared_ptr<platform::Template> effect;
  platform::GameObject* shot = nullptr;
};

TEST(SimpleBullet, HurtsThePlayerOnceAndEnds) {
  Range range;
  range.Fire();
  platform::GameObject& player = range.Obstacle(names::tag::kPlayer, 9, true);
  auto& damage = player.AddComponent<DamageManager>();
  range.Step(1);
  int before = damage.currentHealth;
  range.Step(12);
  EXPECT_EQ(damage.currentHealth, before - 1);
  EXPECT_FALSE(range.ShotAlive());
}

TEST(SimpleBullet, EndsOnWallsWithASplashAndOnTheDefaultLayerOnly) {
  struct Case {
    std::string_view tag;
    int layer;
    int defaultLayer;  // where the layer table has "Default"; -1: nowhere
    bool ends;
    bool splash;
  } cases[] = {
      {names::tag::kWall, 9, 0, true, true}, {"Untagged", 0, 0, true, false},  {"Untagged", 9, 0, false, false},
      {"Untagged", 9, 9, true, false},       {"Untagged", 0, 9, false, false}, {"Untagged", 0, -1, false, false},
      {"Enemy", 11, 0, false, false},
  };
  for (const Case& c : cases) {
    Range range(c.defaultLayer);
    range.Fire();
    range.Obstacle(c.tag, c.layer);
    range.Step(12);
    EXPECT_EQ(range.ShotAlive(), !c.ends) << c.tag << " " << c.layer << " " << c.defaultLayer;
    platform::GameObject* splash = range.engine.scene().Find("/Splash");
    ASSERT_EQ(splash != nullptr, c.splash) << c.tag;
    if (!splash) continue;
    // It faces out of the wall, towards where the shot came from, and fades 1.5 s later.
    platform::test::ExpectNear(splash->transform().forward(), {0, 0, -1}, 1e-3f);
    range.Step(95);
    EXPECT_EQ(range.engine.scene().Find("/Splash"), nullptr);
  }
}

}  // namespace
