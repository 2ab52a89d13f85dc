/*
 * Checks path requests and path following on a small walkway built from boxes. The fixture puts a
 * follower and a requester on one player object; a successful StartPath on the requester gives the
 * follower its route, and each engine step then advances it. The tests watch that progress through
 * the remaining distance, which is infinite while there is no path.
 */
#include "platform/pathfinding.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine.h"
#include "tests/platform/box_geometry.h"

namespace platform {
namespace {

constexpr float kDt = Engine::kHeadlessDeltaTime;
constexpr int kWalkway = 1;

// An L-shaped walkway: a corridor along x, then one along z, so the path has a corner.
class PlayerPathTest : public ::testing::Test {
 protected:
  PlayerPathTest() {
    engine.log().SetEcho(false);
    GameObject& walkway = engine.scene().CreateObject("Walkway");
    testing::AddBox(engine.scene(), {12, 1, 3}, 0, 0, 0, &walkway.transform());
    // Meets the first box along z = 1.5, covering x from 3 to 6, so the two form one connected L.
    testing::AddBox(engine.scene(), {3, 1, 12}, 4.5f, 0, 7.5f, &walkway.transform());
    walkway.AddComponent<NavSurface>().agentTypeID = kWalkway;
    GameObject& player = engine.scene().CreateObject("Player");
    player.transform().SetPosition(start);
    follower = &player.AddComponent<PathFollower>();
    requester = &player.AddComponent<PathRequester>();
    // Must match the surface's agentTypeID, or StartPath finds no route.
    requester->agentTypeID = kWalkway;
  }

  Engine engine;
  PathFollower* follower = nullptr;
  PathRequester* requester = nullptr;
  const Vector3 start{-5, 0, 0};
  const Vector3 end{4.5f, 0, 12};
};

TEST_F(PlayerPathTest, RemainingDistanceIsInfiniteUntilAPathThenShrinksToZero) {
  EXPECT_EQ(follower->remainingDistance(), INFINITY);
  engine.Step(kDt);
  EXPECT_EQ(follower->remainingDistance(), INFINITY);

  ASSERT_TRUE(requester->StartPath(start, end));
  float last = follower->remainingDistance();
  // Around the corner: longer than the straight line.
  EXPECT_GT(last, Vector3::Distance(start, end) + 0.5f);
  int frames = 0;
  // The cap of 1200 steps ends the loop if the follower never arrives.
  while (follower->remainingDistance() > 0 && frames++ < 60 * 20) {
    engine.Step(kDt);
    const float now = follower->remainingDistance();
    EXPECT_LT(now, last) << "frame " << frames;
    // A full step covers speed * kDt; the last one covers only what is left, hence the min.
    EXPECT_NEAR(last - now, std::min(follower->speed * kDt, last), 1e-3f);
    last = now;
  }
  EXPECT_EQ(follower->remainingDistance(), 0.0f);
  EXPECT_TRUE(follower->reachedEndOfPath());
  EXPECT_LT(Vector3::Distance(follower->transform().position(), end), 0.1f);
  // It turned into the second corridor, along +z.
  EXPECT_GT(follower->transform().forward().z, 0.9f);
}

TEST_F(PlayerPathTest, MovementSwitchHoldsTheFollower) {
  follower->canMove = false;
  ASSERT_TRUE(requester->StartPath(start, end));
  const float ahead = follower->remainingDistance();
  for (int i = 0; i < 30; ++i) engine.Step(kDt);
  // Exact equality is intended: a held follower keeps its path but must not move at all.
  EXPECT_EQ(follower->remainingDistance(), ahead);
  EXPECT_EQ(follower->transform().position(), start);
  follower->canMove = true;
  engine.Step(kDt);
  EXPECT_LT(follower->remainingDistance(), ahead);
}

TEST_F(PlayerPathTest, NoWalkwayMeansNoPath) {
  requester->agentTypeID = 0;  // the insects' surfaces; none here
  EXPECT_FALSE(requester->StartPath(start, end));
  EXPECT_EQ(follower->remainingDistance(), INFINITY);
  requester->agentTypeID = kWalkway;
  // The agent type matches again, so only the start point, far outside both boxes, can make this
  // request fail.
  EXPECT_FALSE(requester->StartPath({100, 0, 100}, end));
  EXPECT_FALSE(follower->hasPath());
}

}  // namespace
}  // namespace platform
