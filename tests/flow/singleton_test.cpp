#include "flow/singleton.h"

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace {

class Keeper : public Singleton<Keeper> {};
class Other : public Singleton<Other> {};

Keeper& AddKeeper(platform::Engine& engine, const char* name) {
  return engine.scene().CreateObject(name).AddComponent<Keeper>();
}

TEST(Singleton, CachesTheFirstFoundUntilItIsDestroyed) {
  platform::Engine engine;
  Keeper& first = AddKeeper(engine, "First");
  Keeper& second = AddKeeper(engine, "Second");
  EXPECT_EQ(Keeper::Instance(), &first);
  EXPECT_EQ(Keeper::Instance(), &first);
  EXPECT_EQ(Other::Instance(), nullptr);  // types do not share a cache

  // Switched off after the lookup, the cached one is still returned: only liveness is tested.
  first.gameObject().SetActive(false);
  EXPECT_EQ(Keeper::Instance(), &first);

  engine.scene().Destroy(first.gameObject());
  EXPECT_EQ(Keeper::Instance(), &first);  // until the frame ends
  engine.Step(platform::Engine::kHeadlessDeltaTime);
  EXPECT_EQ(Keeper::Instance(), &second);
}

TEST(Singleton, AbsentOrInactiveIsNotFoundAndLaterPlacementIs) {
  platform::Engine engine;
  EXPECT_EQ(Keeper::Instance(), nullptr);
  platform::GameObject& off = engine.scene().CreateObject("Off");
  off.SetActive(false);
  off.AddComponent<Keeper>();
  EXPECT_EQ(Keeper::Instance(), nullptr);
  Keeper& placed = AddKeeper(engine, "Placed");
  EXPECT_EQ(Keeper::Instance(), &placed);
}

TEST(Singleton, FollowsTheRunningEngine) {
  auto old = std::make_unique<platform::Engine>();
  Keeper& stale = AddKeeper(*old, "Old");
  EXPECT_EQ(Keeper::Instance(), &stale);
  {
    // A newer engine is the running one; the old one's component is not its instance.
    platform::Engine fresh;
    EXPECT_EQ(Keeper::Instance(), nullptr);
    Keeper& current = AddKeeper(fresh, "New");
    EXPECT_EQ(Keeper::Instance(), &current);
  }
  EXPECT_EQ(Keeper::Instance(), &stale);
  old.reset();
  EXPECT_EQ(Keeper::Instance(), nullptr);
}

}  // namespace
