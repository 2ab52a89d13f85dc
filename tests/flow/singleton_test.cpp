#include "base/singleton.h"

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
  EXPECT_EQ(Keeper::Instance(engine), &first);
  EXPECT_EQ(Keeper::Instance(engine), &first);
  EXPECT_EQ(Other::Instance(engine), nullptr);  // types do not share a cache

  // Switched off after the lookup, the cached one is still returned: only liveness is tested.
  first.gameObject().SetActive(false);
  EXPECT_EQ(Keeper::Instance(engine), &first);

  engine.scene().Destroy(first.gameObject());
  EXPECT_EQ(Keeper::Instance(engine), &first);  // until the frame ends
  engine.Step(platform::Engine::kHeadlessDeltaTime);
  EXPECT_EQ(Keeper::Instance(engine), &second);
}

TEST(Singleton, AbsentOrInactiveIsNotFoundAndLaterPlacementIs) {
  platform::Engine engine;
  EXPECT_EQ(Keeper::Instance(engine), nullptr);
  platform::GameObject& off = engine.scene().CreateObject("Off");
  off.SetActive(false);
  off.AddComponent<Keeper>();
  EXPECT_EQ(Keeper::Instance(engine), nullptr);
  Keeper& placed = AddKeeper(engine, "Placed");
  EXPECT_EQ(Keeper::Instance(engine), &placed);
}

TEST(Singleton, FindsInTheEngineItIsAsked) {
  platform::Engine old;
  Keeper& stale = AddKeeper(old, "Old");
  EXPECT_EQ(Keeper::Instance(old), &stale);
  {
    // Another engine's component is not this engine's instance, and the other way round.
    platform::Engine fresh;
    EXPECT_EQ(Keeper::Instance(fresh), nullptr);
    Keeper& current = AddKeeper(fresh, "New");
    EXPECT_EQ(Keeper::Instance(fresh), &current);
    EXPECT_EQ(Keeper::Instance(old), &stale);
  }
  EXPECT_EQ(Keeper::Instance(old), &stale);
}

}  // namespace
