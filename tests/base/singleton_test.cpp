#include "base/singleton.h"

#include <gtest/gtest.h>

#include "base/game_session.h"
#include "base/global_variable.h"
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

// The game's shared state belongs to an engine: another engine in the same process starts from
// the defaults, and nothing carries over to the next engine.
TEST(GameSession, EachEngineHasItsOwnAndItGoesWithIt) {
  using Pose = GlobalConstants::PoseMods;
  auto expectFresh = [](platform::Engine& engine) {
    GameSession& session = GameSession::Of(engine);
    EXPECT_EQ(session.currentLevelIndex, 0);
    EXPECT_FALSE(session.currentLevel.id());
    EXPECT_TRUE(session.deadInsectsList.empty());
    EXPECT_EQ(GlobalVariable::poseMod(engine), Pose::Move);
  };
  for (int run = 0; run < 2; ++run) {
    platform::Engine first;
    expectFresh(first);
    GameSession::Of(first).currentLevelIndex = 7;
    GlobalVariable::poseMod(first) = Pose::Aim;
    platform::Engine second;
    expectFresh(second);
    EXPECT_EQ(GameSession::Of(first).currentLevelIndex, 7);
    EXPECT_TRUE(GlobalVariable::IsFpsAim(first));
  }
}

}  // namespace
