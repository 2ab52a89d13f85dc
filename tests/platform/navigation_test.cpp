/*
 * Builds small worlds out of boxes, steps an engine through them without a display and checks what
 * the navigation service makes of them: how agents walk, what queries find and what a bake holds.
 * Most tests share a fixture with one engine whose warnings and errors are collected; those that
 * compare several worlds make an engine for each. A test first lays surfaces, links and props and
 * sets their fields, and only then steps or queries, since that is when the changes are taken in.
 * Further down, bakes are compared exactly, with one another or across thread counts, and the
 * components are filled from data values.
 */
#include "platform/navigation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/detour/bake.h"
#include "platform/detour/bake_cache.h"
#include "platform/detour/world.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "tests/platform/box_geometry.h"

namespace platform {
namespace {

using testing::AddBox;

// A fixed frame length makes a run independent of the machine's speed. The loops below count 60 of
// these steps as a second.
constexpr float kDt = Engine::kHeadlessDeltaTime;

class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() {
    engine.log().SetEcho(false);
    logging = engine.log().AddListener([this](LogLevel level, std::string_view text) {
      // Keeps whatever is above an ordinary line, so errors land here beside warnings, and a test
      // that expects a clean run can check that the list is empty.
      if (level != LogLevel::Line) warnings.emplace_back(text);
    });
  }

  /// A walkable surface over one box whose top lies at topY.
  NavSurface& AddSurface(Vector3 size, float x, float topY, float z, int agentType = 0) {
    // The surface sits on the box itself, and its own space starts at the box's centre, half the
    // height below topY. Callers may still change the returned surface's settings, as long as they
    // do so before the first step or query.
    GameObject& box = AddBox(engine.scene(), size, x, topY, z);
    NavSurface& surface = box.AddComponent<NavSurface>();
    surface.agentTypeID = agentType;
    return surface;
  }
  // The link's object stays at the origin, so the two points can be given as world positions.
  NavLink& AddLink(Vector3 start, Vector3 end) {
    NavLink& link = engine.scene().CreateObject("Link").AddComponent<NavLink>();
    link.startPoint = start;
    link.endPoint = end;
    return link;
  }
  NavAgent& AddAgent(Vector3 at) {
    GameObject& o = engine.scene().CreateObject("Insect");
    o.transform().SetPosition(at);
    return o.AddComponent<NavAgent>();
  }
  Navigation& nav() { return engine.Service<Navigation>(); }
  // A running total, so a test notes it before a change and compares the difference afterwards.
  uint64_t packs() { return nav().stats().tilesPacked; }

  Engine engine;
  std::vector<std::string> warnings;
  // Declared last and so destroyed first, while the engine and the list its listener writes to
  // still exist.
  platform::Subscription logging;
};

// --- agents ---------------------------------------------------------------------------------

struct ArrivalCase {
  // Cases are written as bare value lists, so the order of these fields is part of how they are
  // read: speed, stopping distance, radius, then acceleration, frame time and avoidance.
  float speed, stoppingDistance, radius;
  float acceleration = 8;
  float dt = kDt;
  bool avoidance = true;
};

// GoogleTest finds this by its name and argument type and prints it for a failing case, instead of
// the raw bytes. The frame time is shown as a rate: 1/30 rounds to 30 fps.
void PrintTo(const ArrivalCase& c, std::ostream* out) {
  *out << "speed " << c.speed << ", stopping " << c.stoppingDistance << ", radius " << c.radius << ", acceleration "
       << c.acceleration << ", " << std::lround(1 / c.dt) << " fps, avoidance " << (c.avoidance ? "on" : "off");
}

// Every speed and acceleration a designer may set, at both frame rates the game runs at, in
// the crowd and alone.
std::vector<ArrivalCase> ArrivalCases() {
  // For each avoidance setting there are 3 cases at the default acceleration and frame time, and 2
  // speeds times 4 accelerations times 2 frame times, 16 more: 19 each, 38 in all.
  std::vector<ArrivalCase> cases;
  for (bool avoidance : {true, false}) {
    for (ArrivalCase c :
         {ArrivalCase{3.5f, 0.0f, 0.5f}, ArrivalCase{1.5f, 0.0f, 0.5f}, ArrivalCase{6.0f, 1.0f, 0.3f}}) {
      c.avoidance = avoidance;
      cases.push_back(c);
    }
    for (float speed : {1.0f, 3.5f})
      for (float acceleration : {2.0f, 8.0f, 16.0f, 40.0f})
        for (float dt : {1 / 30.0f, 1 / 60.0f}) cases.push_back({speed, 0.0f, 0.3f, acceleration, dt, avoidance});
  }
  return cases;
}

class AgentArrival : public NavigationTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(AgentArrival, BrakesThroughTheArrivalBandAndDropsItsPath) {
  const ArrivalCase c = GetParam();
  AddSurface({30, 1, 30}, 0, 0, 0);
  NavAgent& agent = AddAgent({-8, 0, 0});
  agent.speed = c.speed;
  agent.stoppingDistance = c.stoppingDistance;
  agent.radius = c.radius;
  agent.acceleration = c.acceleration;
  agent.obstacleAvoidance = c.avoidance;
  const Vector3 goal{8, 0, 2};
  ASSERT_TRUE(agent.SetDestination(goal));
  // Setting a destination only asks for a path; it is still pending here because no step has run
  // yet.
  EXPECT_TRUE(agent.pathPending());

  bool sawWalking = false, sawArrivalFrame = false;
  float lastBrakingSpeed = INFINITY;
  int frame = 0;
  // The way is about 16.1 m, which at the slowest speed of 1 m/s takes some 16 seconds. The 1200
  // frames last 20 seconds at 60 fps and 40 at 30 fps, so even that case has time to brake.
  for (; frame < 60 * 20; ++frame) {
    engine.Step(c.dt);
    const float speed = agent.velocity().magnitude();
    // While a path is held only the speed limit matters; the checks after this block are for an
    // agent that has dropped its path on arrival.
    if (agent.hasPath()) {
      sawWalking = true;
      EXPECT_LE(speed, c.speed + 1e-3f);
      continue;
    }
    // Before the first path the agent also stands without one. Without this line its zero speed
    // would end the loop in the first frames.
    if (!sawWalking || agent.pathPending()) continue;
    // After arrival the speed only falls, smoothly.
    EXPECT_LE(speed, lastBrakingSpeed + 1e-4f) << "frame " << frame;
    // The agent must be seen at least once in this narrow band, still on the mesh and with its
    // path gone. That is hardest at acceleration 40 and 30 fps, where an even brake takes off 40 /
    // 30 = 1.33 m/s a frame and could step right over it.
    if (speed >= 0.05f && speed <= 0.1f && agent.isOnNavMesh()) sawArrivalFrame = true;
    if (speed == 0) break;
  }
  EXPECT_TRUE(sawWalking);
  EXPECT_TRUE(sawArrivalFrame) << "no frame without a path at a speed within 0.05..0.1";
  // Exactly zero, not merely small: the loop above also leaves off only at a true zero, and an
  // agent that crept on would run it to its last frame.
  EXPECT_EQ(agent.velocity().magnitude(), 0.0f);
  // An agent with a stopping distance of 1 may rest up to 1.2 m from the goal, one with 0 within
  // 0.2 m.
  EXPECT_LT(Vector3::Distance(agent.transform().position(), goal), c.stoppingDistance + 0.2f);
  EXPECT_FALSE(agent.hasPath());
  // Facing the way it walked.
  EXPECT_GT(Vector3::Dot(agent.transform().forward(), (goal - Vector3{-8, 0, 0}).normalized()), 0.9f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, AgentArrival, ::testing::ValuesIn(ArrivalCases()));

// Walls across the floor, open at alternate ends: the way through turns at every wall.
TEST_F(NavigationTest, RemainingDistanceCountsTheWholePath) {
  Transform& floor = AddSurface({20, 1, 20}, 0, 0, 0).transform();
  // The walls stand under the floor's transform, which makes them part of its surface. Those at
  // even i span x from -10 to 6 and those at odd i from -6 to 10, so the 4 m opening changes sides
  // at z = -6, -2, 2 and 6.
  for (int i = 0; i < 4; ++i) AddBox(engine.scene(), {16, 2, 0.5f}, i % 2 ? 2.0f : -2.0f, 2, -6.0f + 4.0f * i, &floor);
  for (bool avoidance : {true, false}) {
    NavAgent& agent = AddAgent({0, 0, -9});
    agent.obstacleAvoidance = avoidance;
    const Vector3 goal{0, 0, 9};
    agent.SetDestination(goal);
    for (int frame = 0; frame < 120; ++frame) {
      engine.Step(kDt);
      // Compares at frames 1, 31, 61 and 91; the first of these comes after two steps, when the
      // path must have been found.
      if (frame % 30 != 1) continue;
      ASSERT_TRUE(agent.hasPath());
      const std::vector<Vector3> path = nav().FindPath(agent.transform().position(), goal);
      // Start, goal and at least five corners: enough that a distance summed over only the next
      // few corners would come out too short.
      ASSERT_GT(path.size(), 6u);
      float length = 0;
      for (size_t i = 1; i < path.size(); ++i) length += Vector3::Distance(path[i - 1], path[i]);
      // The expected length is summed over a fresh path from where the agent stands now, so the
      // agent's own corridor is checked against an independent search, within 5 percent.
      EXPECT_NEAR(agent.remainingDistance(), length, 0.05f * length)
          << "frame " << frame << ", avoidance " << avoidance;
    }
    // Removed at once, so that the agent of the second round does not meet this one on the floor.
    engine.scene().DestroyImmediate(agent.gameObject());
  }
}

// What game code does to a walking agent halfway, in the crowd and alone: it still arrives.
TEST_F(NavigationTest, AgentInterruptedOnItsWayStillArrives) {
  NavSurface& floor = AddSurface({30, 1, 30}, 0, 0, 0);
  // An empty undo means the act needs no taking back, and the walk simply goes on from there.
  struct Case {
    const char* what;
    std::function<void(NavAgent&)> act;
    std::function<void(NavAgent&)> undo;
  };
  const Case cases[] = {
      {"stopped for a second", [](NavAgent& a) { a.isStopped = true; }, [](NavAgent& a) { a.isStopped = false; }},
      {"moved by code",
       [](NavAgent& a) {
         // Sets the agent down well off the line it was walking, so it has to find its way from
         // the new place.
         a.transform().SetPosition({-2, 0, 6});
       },
       nullptr},
      {"avoidance switched", [](NavAgent& a) { a.obstacleAvoidance = !a.obstacleAvoidance; }, nullptr},
      {"floor switched off and on", [&](NavAgent&) { floor.gameObject().SetActive(false); },
       [&](NavAgent&) { floor.gameObject().SetActive(true); }},
  };
  const Vector3 goal{8, 0, 2};
  for (bool avoidance : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (avoidance ? ", in the crowd" : ", alone"));
      NavAgent& agent = AddAgent({-8, 0, 0});
      agent.obstacleAvoidance = avoidance;
      agent.SetDestination(goal);
      // One second of walking before the act and another under its effect, so each interruption
      // hits an agent that is moving and lasts long enough to show.
      for (int i = 0; i < 60; ++i) engine.Step(kDt);
      ASSERT_TRUE(agent.hasPath());
      c.act(agent);
      for (int i = 0; i < 60; ++i) engine.Step(kDt);
      // Holds for the stopping case alone: the agent must come to rest yet keep its path, so that
      // clearing the flag is enough to send it on.
      if (agent.isStopped) {
        EXPECT_LT(agent.velocity().magnitude(), 0.01f);
        EXPECT_TRUE(agent.hasPath()) << "a stopped agent keeps its path";
      }
      // Calling an empty std::function throws, hence the test.
      if (c.undo) c.undo(agent);
      for (int i = 0; i < 60 * 10; ++i) {
        engine.Step(kDt);
        // Without the pending test, an agent waiting for a new path after the floor returned would
        // look as if it had arrived, and the loop would end too early.
        if (!agent.hasPath() && !agent.pathPending() && agent.velocity() == Vector3::zero()) break;
      }
      EXPECT_LT(Vector3::Distance(agent.transform().position(), goal), 0.2f);
      EXPECT_TRUE(agent.isOnNavMesh());
      engine.scene().DestroyImmediate(agent.gameObject());
    }
}

TEST_F(NavigationTest, AgentBaseOffsetHoldsThePivotAboveTheMesh) {
  AddSurface({20, 1, 20}, 0, 1, 0);
  NavAgent& agent = AddAgent({0, 1.5f, 0});
  agent.baseOffset = 0.5f;
  agent.SetDestination({3, 1, 0});
  for (int i = 0; i < 120; ++i) engine.Step(kDt);
  EXPECT_TRUE(agent.isOnNavMesh());
  // The mesh lies at the box's top, y = 1, and the offset adds 0.5, so the pivot should ride at
  // 1.5. The tolerance leaves room for the baked height to differ a little from the box.
  EXPECT_NEAR(agent.transform().position().y, 1.5f, 0.06f);
}

// Two floors 1 m apart joined by one link; the agent walks from the low one to the high one,
// in the crowd or alone.
class LinkTest : public NavigationTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    AddSurface({8, 1, 8}, -6, 0, 0);
    AddSurface({8, 1, 8}, 6, 1, 0);
    // The floors end at x = -2 and x = 2, with 4 m of nothing between. The default radius of 0.5
    // pulls the walkable edges in to -2.5 and 2.5, so link ends at -3 and 3 lie on the mesh.
    link = &AddLink({-3, 0, 0}, {3, 1, 0});
    agent = &AddAgent({-8, 0, 0});
    agent->obstacleAvoidance = GetParam();
  }
  NavLink* link = nullptr;
  NavAgent* agent = nullptr;
  const Vector3 goal{8, 1, 0};
};

TEST_P(LinkTest, ManualTraversalWaitsOnTheLinkUntilCompleted) {
  agent->autoTraverseOffMeshLink = false;
  agent->SetDestination(goal);
  int frame = 0;
  while (!agent->isOnOffMeshLink() && frame++ < 600) engine.Step(kDt);
  ASSERT_TRUE(agent->isOnOffMeshLink());
  // Held as a value, because it is compared again after the crossing is completed and the agent is
  // off the link.
  const OffMeshLinkData data = agent->currentOffMeshLinkData();
  EXPECT_LT(Vector3::Distance(data.startPos, {-3, 0, 0}), 0.1f);
  EXPECT_LT(Vector3::Distance(data.endPos, {3, 1, 0}), 0.1f);
  EXPECT_EQ(data.link.get(), link);

  const Vector3 waitingAt = agent->transform().position();
  for (int i = 0; i < 120; ++i) engine.Step(kDt);
  EXPECT_TRUE(agent->isOnOffMeshLink());
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->velocity(), Vector3::zero());
  // Compared exactly: over two seconds of waiting the agent must not drift at all, though it still
  // holds its path.
  EXPECT_EQ(agent->transform().position(), waitingAt);

  // Game code carries it across, then hands it back.
  agent->transform().SetPosition({1, 2, 0});
  // The agent now hangs in the air between the floors. Ten steps must leave it there, since during
  // a manual crossing game code alone decides where it is.
  for (int i = 0; i < 10; ++i) engine.Step(kDt);
  EXPECT_EQ(agent->transform().position(), Vector3(1, 2, 0));
  // Takes effect at once: the checks below run without a step in between and already expect the
  // agent off the link and at its far end, wherever the code had carried it.
  agent->CompleteOffMeshLink();
  EXPECT_FALSE(agent->isOnOffMeshLink());
  EXPECT_LT(Vector3::Distance(agent->transform().position(), data.endPos), 1e-3f);

  frame = 0;
  // Steps once before looking, so the agent has a frame to take up the rest of its way before the
  // loop may decide that it is done.
  do engine.Step(kDt);
  while ((agent->hasPath() || agent->pathPending()) && frame++ < 600);
  EXPECT_LT(Vector3::Distance(agent->transform().position(), goal), 0.2f);
  EXPECT_FALSE(agent->isOnOffMeshLink());
}

TEST_P(LinkTest, AutomaticTraversalCrossesAlone) {
  agent->SetDestination(goal);
  bool crossed = false;
  int frame = 0;
  do {
    engine.Step(kDt);
    // Being on the link is a passing state, so it is sampled after every step and remembered; by
    // the time the agent arrives it is false again.
    crossed = crossed || agent->isOnOffMeshLink();
  } while ((agent->hasPath() || agent->pathPending()) && frame++ < 900);
  EXPECT_TRUE(crossed);
  EXPECT_LT(Vector3::Distance(agent->transform().position(), goal), 0.2f);
}

// Several crossing the link one after another, steering round each other up to it: each
// crosses and arrives.
TEST_P(LinkTest, AQueueCrossesTheLinkInTurn) {
  std::vector<NavAgent*> queue{agent};
  for (float z : {-1.0f, 1.0f, -2.0f, 2.0f}) {
    queue.push_back(&AddAgent({-8, 0, z}));
    queue.back()->obstacleAvoidance = GetParam();
  }
  // The five goals lie side by side at z from -2 to 2, so that those who arrive do not contend for
  // one spot. The index becomes a float before 2 is taken off, as an unsigned 0 - 2 would wrap to
  // a huge number.
  for (size_t i = 0; i < queue.size(); ++i) queue[i]->SetDestination(goal + Vector3{0, 0, float(i) - 2});
  for (int frame = 0; frame < 60 * 30; ++frame) engine.Step(kDt);
  for (NavAgent* each : queue) {
    EXPECT_FALSE(each->hasPath()) << each->gameObject().name;
    // The link ends at x = 3 on the high floor, so anything beyond that has crossed. Having no
    // path is not enough, for an agent that gave up would have none either.
    EXPECT_GT(each->transform().position().x, 3.0f) << "still below the link";
  }
}

TEST_P(LinkTest, SwitchedOffLinkLeavesTheHighFloorOutOfReach) {
  link->gameObject().SetActive(false);
  agent->SetDestination(goal);
  // An unreachable goal is accepted and followed as far as the floor goes. The loop ends when that
  // partial path is dropped, or after 600 steps.
  for (int i = 0; i < 600 && (agent->hasPath() || agent->pathPending()); ++i) engine.Step(kDt);
  // The path ends at the edge of the low floor.
  EXPECT_LT(agent->transform().position().x, -1.5f);
  EXPECT_FALSE(agent->isOnOffMeshLink());
}

INSTANTIATE_TEST_SUITE_P(Avoidance, LinkTest, ::testing::Bool());

// Surfaces that lay tiles over the same place, each in turn the newest: a one-way link starts
// on the floor under it whichever tile holds the other floor.
TEST(NavigationLinks, ALinkStartsOnTheFloorUnderItWhereSurfacesShareATile) {
  // The size is the box's; topY is the height of its walkable face, not of its centre.
  struct Floor {
    Vector3 size;
    float x, topY, z;
  };
  struct Case {
    const char* what;
    Floor from, to;
    Vector3 start, end;
  };
  const Case cases[] = {
      {"two floors side by side",
       {{8, 0.2f, 4}, 0, 0.2f, 3},
       {{8, 0.2f, 4}, 0, 0.2f, 8},
       {0, 0.2f, 4.8f},
       {0, 0.2f, 6.2f}},
      {"down from a shelf over the floor",
       {{4, 0.2f, 2}, 2, 1.2f, 8},
       {{12, 0.2f, 12}, 2, 0.2f, 6},
       {2, 1.2f, 7.4f},
       {2, 0.2f, 5.4f}},
      {"up onto a shelf over the floor",
       {{12, 0.2f, 12}, 2, 0.2f, 6},
       {{4, 0.2f, 2}, 2, 1.2f, 8},
       {2, 0.2f, 5.4f},
       {2, 1.2f, 7.4f}},
  };
  for (const Case& c : cases)
    for (bool fromFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (fromFirst ? ", the start's floor first" : ", the start's floor last"));
      Engine engine;
      engine.log().SetEcho(false);
      // The order in which the boxes are made decides which surface is the newest, and both orders
      // are run.
      for (const Floor* floor : fromFirst ? std::array{&c.from, &c.to} : std::array{&c.to, &c.from}) {
        NavSurface& surface =
            AddBox(engine.scene(), floor->size, floor->x, floor->topY, floor->z).AddComponent<NavSurface>();
        // With this radius the first pair of floors is walkable up to z = 4.8 and from z = 6.2,
        // just where its link starts and ends. The climb of 0.25 is far below the 1 m shelf, so in
        // the shelf cases too only the link joins the two.
        surface.agentRadius = 0.2f;
        surface.agentHeight = 0.35f;
        surface.agentClimb = 0.25f;
      }
      NavLink& link = engine.scene().CreateObject("Link").AddComponent<NavLink>();
      link.startPoint = c.start;
      link.endPoint = c.end;
      // One way only, so a start attached to the wrong floor cannot be made good by crossing
      // backwards.
      link.bidirectional = false;
      link.snapRadius = 0.4f;
      const Vector3 goal{c.to.x, c.to.topY, c.to.z + c.to.size.z / 2 - 0.5f};
      const std::vector<Vector3> path =
          engine.Service<Navigation>().FindPath({c.from.x, c.from.topY, c.from.z - c.from.size.z / 2 + 0.5f}, goal);
      ASSERT_FALSE(path.empty());
      // A path to a goal out of reach is not empty but ends at the nearest place it can get to, so
      // it is the last point that shows whether the link was used.
      EXPECT_LT(Vector3::Distance(path.back(), goal), 0.1f);
    }
}

TEST_F(NavigationTest, InactiveOrDestroyedAgentsLeaveTheCrowd) {
  AddSurface({20, 1, 20}, 0, 0, 0);
  NavAgent& a = AddAgent({-5, 0, 0});
  NavAgent& b = AddAgent({-5, 0, 3});
  a.SetDestination({5, 0, 0});
  b.SetDestination({5, 0, 3});
  for (int i = 0; i < 30; ++i) engine.Step(kDt);
  ASSERT_TRUE(a.hasPath());

  a.gameObject().SetActive(false);
  EXPECT_FALSE(a.isOnNavMesh());
  EXPECT_FALSE(a.hasPath());
  // Refused while the object is off, and the path is gone as soon as it is switched off, with no
  // step needed.
  EXPECT_FALSE(a.SetDestination({0, 0, 0}));
  const Vector3 parked = a.transform().position();
  // From here on b must not be used; the steps that follow check that the crowd runs on without
  // it.
  engine.scene().Destroy(b.gameObject());
  for (int i = 0; i < 30; ++i) engine.Step(kDt);
  EXPECT_EQ(a.transform().position(), parked);

  a.gameObject().SetActive(true);
  engine.Step(kDt);
  EXPECT_TRUE(a.isOnNavMesh());
  // Switching the object on puts the agent back on the mesh but does not bring back its old
  // destination; a new one has to be set.
  EXPECT_FALSE(a.hasPath());
  EXPECT_TRUE(a.SetDestination({5, 0, 0}));
}

// Agents join the crowd, many more of them and a wider one than those in it; those walking
// when they come walk on at their speed.
TEST_F(NavigationTest, TheCrowdGrowsToHoldEveryAgentAndWalkersKeepGoing) {
  AddSurface({40, 1, 40}, 0, 0, 0);
  std::vector<NavAgent*> agents;
  auto add = [&](int count, float radius) {
    for (int i = 0; i < count; ++i) {
      // Counts on over all calls, 20 agents to a row: number 0 stands at x = -15, z = -15, number
      // 19 at x = 13.5, and number 50 starts the eleventh place of the third row, at x = 0, z =
      // -9.
      const float x = -15.0f + float(agents.size() % 20) * 1.5f, z = -15.0f + float(agents.size() / 20) * 3.0f;
      NavAgent& agent = AddAgent({x, 0, z});
      agent.radius = radius;
      agent.SetDestination({x, 0, 15});
      agents.push_back(&agent);
    }
  };
  add(10, 0.2f);
  for (int i = 0; i < 30; ++i) engine.Step(kDt);
  std::vector<float> speeds;
  for (NavAgent* agent : agents) speeds.push_back(agent->velocity().magnitude());
  add(40, 0.2f);  // beyond the first crowd's room, twice
  add(1, 1.0f);   // wider than any before
  // A single step lies between the two speed readings, so a walker that was stopped or had to
  // speed up again when the crowd was rebuilt would show the loss here.
  engine.Step(kDt);
  for (size_t i = 0; i < speeds.size(); ++i) {
    // Makes sure that the agent was walking beforehand; two speeds near zero would also agree with
    // each other.
    EXPECT_GT(speeds[i], 1.0f) << "agent " << i;
    EXPECT_NEAR(agents[i]->velocity().magnitude(), speeds[i], 0.2f) << "agent " << i;
  }
  for (int i = 0; i < 120; ++i) engine.Step(kDt);
  EXPECT_EQ(nav().stats().crowdAgents, int(agents.size()));
  // The first row started at z = -15 and must have come 3 m forward; the later rows start at -12
  // and -9.
  for (NavAgent* agent : agents) EXPECT_GT(agent->transform().position().z, -12.0f) << agent->gameObject().path();
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Past the most a crowd holds, each agent left out is named.
TEST_F(NavigationTest, MoreAgentsThanACrowdHoldsIsAnErrorThatNamesThem) {
  AddSurface({80, 1, 80}, 0, 0, 0);
  const int most = detour::World::kMostAgents;
  for (int i = 0; i < most + 2; ++i)
    AddAgent({-39.5f + float(i % 100) * 0.8f, 0, -39.5f + float(i / 100) * 0.8f}).gameObject().name = "Agent" +
                                                                                                      std::to_string(i);
  engine.Step(kDt);
  EXPECT_EQ(nav().stats().crowdAgents, most);
  // One message for each of the two agents too many. Names count from 0, so the first left out
  // carries the limit itself as its number.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("at most " + std::to_string(most) + " agents; '/Agent" + std::to_string(most) + "'"),
            std::string::npos)
      << warnings[0];
}

// Rats in the crowd meeting: two files head on, and a crowd sent through a gap in a wall. They
// pass without walking through each other and without trembling (a step straight back from the
// last), and each gets where it was sent.
TEST(NavigationCrowd, ACrowdPassesWithoutOverlapOrJitterAndArrives) {
  struct Case {
    const char* what;
    bool wall;  // across the floor at z = 0, with a gap in its middle
  };
  for (const Case c : {Case{"two files head on", false}, Case{"through a gap", true}}) {
    SCOPED_TRACE(c.what);
    Engine engine;
    engine.log().SetEcho(false);
    Transform& floor = AddBox(engine.scene(), {24, 1, 24}, 0, 0, 0).transform();
    floor.gameObject().AddComponent<NavSurface>().agentRadius = 0.2f;
    if (c.wall)
      for (float x : {-6.6f, 6.6f}) AddBox(engine.scene(), {12, 1, 0.4f}, x, 1, 0, &floor);
    struct Rat {
      NavAgent* agent;
      Vector3 goal, at, step;
    };
    std::vector<Rat> rats;
    for (int i = 0; i < 16; ++i) {
      // Eight rats on each side, 0.6 m apart from x = -2.1 to 2.1, one file at z = -6 and the
      // other at z = 6.
      const float x = -2.1f + 0.6f * float(i % 8), side = i < 8 ? -1.0f : 1.0f;
      GameObject& o = engine.scene().CreateObject("Rat" + std::to_string(i));
      o.transform().SetPosition({x, 0, 6 * side});
      NavAgent& agent = o.AddComponent<NavAgent>();
      agent.speed = 1.6f;
      agent.radius = 0.2f;
      // With the wall each rat is sent straight across and the gap forces them together. Without
      // it the x is mirrored as well, so the ways of the two files cross.
      const Vector3 goal{c.wall ? x : -x, 0, -6 * side};
      agent.SetDestination(goal);
      rats.push_back({&agent, goal, o.transform().position(), {}});
    }
    float nearest = INFINITY;
    int steps = 0, back = 0;
    for (int frame = 0; frame < 60 * 20; ++frame) {
      engine.Step(kDt);
      for (size_t i = 0; i < rats.size(); ++i) {
        const Vector3 at = rats[i].agent->transform().position();
        // Starting after i looks at each pair once and never measures a rat against itself.
        for (size_t j = i + 1; j < rats.size(); ++j)
          nearest = std::min(nearest, Vector3::Distance(at, rats[j].agent->transform().position()));
        const Vector3 step = at - rats[i].at;
        // Steps under a millimetre are left out, as the direction of so small a move means little;
        // this also passes over a rat's first frame, which has no step before it.
        if (step.magnitude() > 1e-3f && rats[i].step.magnitude() > 1e-3f) {
          ++steps;
          // A negative dot product means a turn of more than 90 degrees from the last step; the
          // comparison adds 1 or 0.
          back += Vector3::Dot(step, rats[i].step) < 0;
        }
        rats[i].at = at;
        rats[i].step = step;
      }
    }
    EXPECT_GT(nearest, 0.25f) << "two rats of radius 0.2 walked into each other";
    // Fewer than one counted step in a hundred may turn back, which allows a rat to give way now
    // and then.
    EXPECT_LT(back, steps / 100) << "rats trembled";
    for (const Rat& rat : rats) {
      EXPECT_FALSE(rat.agent->hasPath()) << rat.agent->gameObject().name;
      EXPECT_LT(Vector3::Distance(rat.agent->transform().position(), rat.goal), 0.3f) << rat.agent->gameObject().name;
    }
  }
}

TEST_F(NavigationTest, PausedFramesLeaveAgentsStill) {
  AddSurface({20, 1, 20}, 0, 0, 0);
  NavAgent& agent = AddAgent({-5, 0, 0});
  agent.SetDestination({5, 0, 0});
  for (int i = 0; i < 30; ++i) engine.Step(kDt);
  const Vector3 at = agent.transform().position();
  // The frames still run and are given the same length; it is the scale that makes the time which
  // passes for the agents zero.
  engine.time().timeScale = 0;
  for (int i = 0; i < 30; ++i) engine.Step(kDt);
  EXPECT_EQ(agent.transform().position(), at);
}

// --- surfaces and queries -------------------------------------------------------------------

TEST_F(NavigationTest, SwitchingSurfacesAndLinksRepacksOnlyWhatChanged) {
  // One navigation tile each.
  NavSurface& low = AddSurface({8, 1, 8}, -6, 0, 6);
  NavSurface& high = AddSurface({8, 1, 8}, 6, 1, 6);
  NavLink& link = AddLink({-3, 0, 6}, {3, 1, 6});
  const NavQueryFilter all{};
  // The first query bakes and packs both floors, so the count taken next is a baseline that holds
  // no work left over.
  ASSERT_TRUE(nav().SamplePosition({6, 1, 6}, 0.5f, all));
  const uint64_t before = packs();

  high.gameObject().SetActive(false);
  EXPECT_FALSE(nav().SamplePosition({6, 1, 6}, 0.5f, all)) << "a switched-off surface is still found";
  EXPECT_TRUE(nav().SamplePosition({-6, 0, 6}, 0.5f, all));
  EXPECT_EQ(packs(), before) << "the low floor was packed again though it did not change";

  high.gameObject().SetActive(true);
  EXPECT_TRUE(nav().SamplePosition({6, 1, 6}, 0.5f, all));
  // Exactly one more: the high floor's own tile is packed again when it returns, and the low
  // floor's stays as it is.
  EXPECT_EQ(packs(), before + 1);

  link.gameObject().SetActive(false);
  // Takes the change in without asking for a point. The link is stored with the tile under its
  // start, here the low floor's, so one more pack makes two in all.
  nav().Refresh();
  EXPECT_EQ(packs(), before + 2) << "only the tile holding the link's start changes";
  EXPECT_TRUE(high.isBaked());
  EXPECT_TRUE(low.isBaked());
}

// A crate on a floor of the same tree is cut out of it with an agent's radius round it, at the
// bake and again wherever it is moved to, lifted off or taken away.
TEST_F(NavigationTest, APropIsCutOutOfTheFloorItStandsOnWhereverItGoes) {
  GameObject& level = engine.scene().CreateObject("Level");
  // Floor and crate stand side by side under one parent. The crate is not below the surface's own
  // object and is cut out all the same.
  NavSurface& floor = AddBox(engine.scene(), {12, 1, 12}, 0, 0, 0, &level.transform()).AddComponent<NavSurface>();
  floor.agentRadius = 0.3f;
  GameObject& crate = engine.scene().CreateObject("Crate", &level.transform());
  crate.AddComponent<testing::Crate>().size = {1, 1, 4};
  crate.transform().SetPosition({0, 0.5f, 0});
  // Round the crate, the path from one side to the other turns its corners.
  const std::vector<Vector3> round = nav().FindPath({-3, 0, 0}, {3, 0, 0});
  ASSERT_GE(round.size(), 3u);
  // The crate reaches 2 m along z and the agent's radius is added to that, so the first corner has
  // to lie beyond 2.
  EXPECT_GT(std::abs(round[1].z), 2.0f);

  struct Case {
    const char* what;
    std::function<void()> move;
    std::vector<Vector3> carved, walkable;
  };
  // The cases run in order and each goes on from where the last left the crate. Once turned at (3,
  // 3) it covers x from 1 to 5 and z from 2.5 to 3.5, which blocks (4.5, 3) and frees (3, 4.5).
  const Case cases[] = {
      {"where it stands at the bake", [] {}, {{0, 0, 0}, {0.4f, 0, 1.5f}}, {{2, 0, 0}, {0, 0, 3}}},
      {"pushed",
       [&] {
         crate.transform().SetPosition({3, 0.5f, 3});
       },
       {{3, 0, 3}},
       {{0, 0, 0}}},
      {"turned", [&] { crate.transform().SetRotation(Quaternion::Euler(0, 90, 0)); }, {{4.5f, 0, 3}}, {{3, 0, 4.5f}}},
      {"lifted off the floor",
       [&] {
         crate.transform().SetPosition({3, 3, 3});
       },
       {},
       {{3, 0, 3}}},
      {"put back and taken away",
       [&] {
         crate.transform().SetPosition({0, 0.5f, 0});
         crate.SetActive(false);
       },
       {},
       {{0, 0, 0}}},
  };
  for (const Case& c : cases) {
    c.move();
    for (int i = 0; i < 20; ++i) engine.Step(kDt);  // past the least time between two cuts
    for (Vector3 p : c.carved)
      EXPECT_FALSE(nav().SamplePosition(p, 0.2f)) << c.what << ": found at " << p.x << ", " << p.z;
    for (Vector3 p : c.walkable)
      EXPECT_TRUE(nav().SamplePosition(p, 0.2f)) << c.what << ": nothing at " << p.x << ", " << p.z;
  }
}

// Cut again only round where it went, a floor of several tiles walks as if the crate had stood
// there from the start: near a tile's edge, and across into the next tile.
TEST(NavigationProps, AFloorCutAgainRoundAMovedPropIsTheFloorBakedWithItThere) {
  struct Floor {
    Engine engine;
    GameObject* crate = nullptr;
    // Builds the whole world with the crate already at the given place, so the same type serves
    // for the floor that is cut again and for the one it is compared with.
    explicit Floor(Vector3 at) {
      engine.log().SetEcho(false);
      GameObject& level = engine.scene().CreateObject("Level");
      AddBox(engine.scene(), {40, 1, 12}, 0, 0, 0, &level.transform()).AddComponent<NavSurface>().agentRadius = 0.3f;
      crate = &engine.scene().CreateObject("Crate", &level.transform());
      crate->AddComponent<testing::Crate>().size = {1, 1, 3};
      crate->transform().SetPosition(at);
    }
    std::vector<Vector3> Path(Vector3 to) { return engine.Service<Navigation>().FindPath({-18, 0, 0}, to); }
  };
  for (Vector3 to : {Vector3{15.3f, 0.5f, 0}, Vector3{16.4f, 0.5f, 1}, Vector3{-15.9f, 0.5f, -2}}) {
    SCOPED_TRACE(std::to_string(to.x));
    Floor moved({-1, 0.5f, 0});
    // Asking for a path makes the surface bake with the crate in its first place. Without this
    // call the crate would have moved before there was a bake, and nothing would be cut again.
    moved.Path({18, 0, 0});
    moved.crate->transform().SetPosition(to);
    for (int i = 0; i < 20; ++i) moved.engine.Step(kDt);
    Floor there(to);
    for (Vector3 goal : {Vector3{18, 0, 0}, Vector3{18, 0, 5}, Vector3{16, 0, -1}, Vector3{0, 0, 0}}) {
      const std::vector<Vector3> a = moved.Path(goal), b = there.Path(goal);
      // Stops here on a difference, since the comparison of bytes below reads a.size() points from
      // both.
      ASSERT_EQ(a.size(), b.size());
      EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)), 0);
    }
  }
}

// The filter takes a mask with one bit for each admitted area, then the agent type; left empty it
// stands for the defaults.
struct SampleCase {
  const char* what;
  Vector3 point;
  float radius;
  NavQueryFilter filter;
  bool found;
};

TEST_F(NavigationTest, NearestPointRespectsRadiusAndFilter) {
  // The box ends at x = 5 and the default radius takes off 0.5, so the mesh ends at 4.5. That is
  // why the point at x = 6 counts as 1.5 m beside it, out of reach for a radius of 1 but not of 2.
  AddSurface({10, 1, 10}, 0, 0, 0);
  NavSurface& jump = AddSurface({4, 1, 4}, 20, 0, 0);
  jump.defaultArea = kJumpArea;
  NavSurface& blocked = AddSurface({4, 1, 4}, -20, 0, 0);
  blocked.defaultArea = kNotWalkableArea;
  const SampleCase cases[] = {
      {"on the floor", {1, 0, 1}, 0.1f, {}, true},
      {"3 m above, radius 2", {0, 3, 0}, 2.0f, {}, false},
      {"3 m above, radius 3.2", {0, 3, 0}, 3.2f, {}, true},
      {"1.5 m beside the walkable edge, radius 1", {6, 0, 0}, 1.0f, {}, false},
      {"1.5 m beside the walkable edge, radius 2", {6, 0, 0}, 2.0f, {}, true},
      {"walkable only excludes the jump area", {20, 0, 0}, 0.5f, {1 << kWalkableArea, 0}, false},
      {"jump area admitted", {20, 0, 0}, 0.5f, {1 << kJumpArea, 0}, true},
      {"not walkable is never found", {-20, 0, 0}, 1.0f, {}, false},
      {"other agent type", {1, 0, 1}, 1.0f, {kAllAreas, 3}, false},
      {"negative radius", {1, 0, 1}, -1.0f, {}, false},
  };
  for (const SampleCase& c : cases) {
    std::optional<NavHit> hit = nav().SamplePosition(c.point, c.radius, c.filter);
    EXPECT_EQ(hit.has_value(), c.found) << c.what;
    if (hit) {
      // The reported distance is the one from the asked point, so a hit may never lie farther off
      // than the radius given.
      EXPECT_LE(hit->distance, c.radius) << c.what;
    }
  }
  std::optional<NavHit> above = nav().SamplePosition({0, 3, 0}, 3.2f);
  ASSERT_TRUE(above);
  EXPECT_NEAR(above->position.y, 0, 0.06f);
  EXPECT_NEAR(above->distance, 3, 0.06f);
  EXPECT_EQ(nav().SamplePosition({20, 0, 0}, 0.5f)->area, kJumpArea);
}

// Surfaces that come together are baked together, their tiles side by side; each comes out as it
// would alone, and each one that has nothing to walk says so.
TEST(NavigationBake, SurfacesBakedTogetherComeOutAsEachAlone) {
  struct Made {
    std::vector<Bounds> bounds;
    std::vector<std::vector<Vector3>> paths;
    std::vector<std::string> warnings;
  };
  // Which of: a floor of 3 x 3 tiles, a surface with nothing below, one over a wall alone, a
  // small floor far off.
  auto make = [](std::vector<int> which) {
    Engine engine;
    engine.log().SetEcho(false);
    Made made;
    Subscription logging = engine.log().AddListener([&made](LogLevel level, std::string_view text) {
      if (level != LogLevel::Line) made.warnings.emplace_back(text);
    });
    std::vector<NavSurface*> surfaces;
    for (int kind : which) {
      GameObject& o = engine.scene().CreateObject("Surface" + std::to_string(kind));
      o.transform().SetPosition({kind == 2 ? 100.0f : 0.0f, 0, kind == 3 ? 100.0f : 0.0f});  // on what it walks
      if (kind == 0) AddBox(engine.scene(), {40, 1, 40}, 0, 0, 0, &o.transform());
      if (kind == 2) AddBox(engine.scene(), {0.2f, 4, 6}, 100, 2, 0, &o.transform());
      if (kind == 3) AddBox(engine.scene(), {6, 1, 6}, 0, 0, 100, &o.transform());
      surfaces.push_back(&o.AddComponent<NavSurface>());
    }
    auto& navigation = engine.Service<Navigation>();
    // Takes in all the surfaces added so far in one go, which is what lets them be baked together.
    // Their bounds are ready to read after it.
    navigation.Refresh();
    for (NavSurface* surface : surfaces) made.bounds.push_back(surface->navMeshDataBounds());
    // Both paths are asked for in each world, even where a floor is missing, so that their places
    // in the list stay the same: 0 for the large floor and 1 for the far one.
    made.paths.push_back(navigation.FindPath({-18, 0, -18}, {18, 0, 18}));
    made.paths.push_back(navigation.FindPath({-2, 0, 98}, {2, 0, 102}));
    return made;
  };
  const Made together = make({0, 1, 2, 3});
  // The order is checked as well as the text: the surface over the wall reports before the one
  // without geometry, though it was made after it.
  EXPECT_EQ(together.warnings, (std::vector<std::string>{
                                   "navigation surface '/Surface2': nothing walkable below the surface",
                                   "navigation surface '/Surface1': no geometry below the surface",
                               }));
  ASSERT_GE(together.paths[0].size(), 2u);
  ASSERT_GE(together.paths[1].size(), 2u);
  auto same = [](Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  for (int kind : {0, 1, 2, 3}) {
    const Made alone = make({kind});
    // In the joint world the surfaces were made in the order of their kinds, so the kind is also
    // the index; a world of one has its result at 0.
    const Bounds& t = together.bounds[size_t(kind)];
    EXPECT_TRUE(same(alone.bounds[0].center, t.center) && same(alone.bounds[0].extents, t.extents)) << kind;
    // The other two kinds have nothing to walk on, so there is only their bounds to compare.
    if (kind != 0 && kind != 3) continue;
    const std::vector<Vector3>& path = alone.paths[kind == 0 ? 0 : 1];
    const std::vector<Vector3>& joint = together.paths[kind == 0 ? 0 : 1];
    ASSERT_EQ(path.size(), joint.size()) << kind;
    for (size_t i = 0; i < path.size(); ++i) EXPECT_TRUE(same(path[i], joint[i])) << kind << " corner " << i;
  }
}

// However many threads share the tiles, and in whatever order they finish them, each surface's
// bake is the one a single thread makes of it alone, byte for byte.
TEST(NavigationBake, TheBakeIsTheSameBytesOnAnyNumberOfThreads) {
  Engine engine;
  struct Surface {
    std::vector<GameObject*> boxes;
    detour::BakeSettings settings;
  };
  // A floor of 3 x 3 tiles strewn with blocks, a far floor climbed by a ramp, and a wall alone.
  std::vector<Surface> surfaces(3);
  surfaces[0].boxes.push_back(&AddBox(engine.scene(), {40, 1, 40}, 0, 0, 0));
  // Twelve blocks from x = -16 to 17, 1 to 3 m wide, spread over four rows at z = -14, -5, 4 and
  // 13, so that different tiles have different amounts of work.
  for (int i = 0; i < 12; ++i)
    surfaces[0].boxes.push_back(&AddBox(engine.scene(), {1.0f + i % 3, 1, 2}, -16.0f + 3 * i, 1, (i % 4) * 9 - 14.0f));
  surfaces[1].boxes.push_back(&AddBox(engine.scene(), {6, 1, 6}, 100, 0, 100));
  GameObject& ramp = AddBox(engine.scene(), {4, 0.2f, 2}, 105, 0.5f, 100);
  ramp.transform().SetRotation(Quaternion::Euler(0, 0, 20));
  surfaces[1].boxes.push_back(&ramp);
  surfaces[1].settings.agentRadius = 0.2f;
  surfaces[2].boxes.push_back(&AddBox(engine.scene(), {0.2f, 4, 6}, -100, 2, 0));
  std::vector<std::vector<Vector3>> vertices(surfaces.size());
  std::vector<std::vector<uint32_t>> indices(surfaces.size());
  std::vector<detour::BakeInput> inputs;
  for (size_t i = 0; i < surfaces.size(); ++i) {
    for (GameObject* box : surfaces[i].boxes)
      box->GetComponent<testing::BoxGeometry>()->AppendWorldTriangles(vertices[i], indices[i]);
    inputs.push_back({vertices[i], indices[i], surfaces[i].settings, {}});
  }

  std::vector<detour::BakedSurface> bakes;
  std::vector<std::vector<char>> alone;
  for (const detour::BakeInput& input : inputs) {
    // The reference for each surface is made by itself on one thread; every joint bake below is
    // held against these bytes.
    bakes.push_back(detour::BakeAll({&input, 1}, 1).front());
    alone.push_back(detour::Payload(bakes.back()));
  }
  // Makes sure the three inputs are as different as intended: one of many tiles, one of a single
  // tile and one that ends in an error. Without that the comparison could pass on trivial bakes.
  ASSERT_GE(bakes[0].tiles.size(), 9u);
  ASSERT_EQ(bakes[1].tiles.size(), 1u);
  ASSERT_EQ(bakes[2].error, "nothing walkable below the surface");
  for (unsigned threads : {1u, 2u, 4u, 64u})
    for (int round = 0; round < 2; ++round) {
      const std::vector<detour::BakedSurface> together = detour::BakeAll(inputs, threads);
      ASSERT_EQ(together.size(), inputs.size());
      for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_TRUE(detour::Payload(together[i]) == alone[i]) << "surface " << i << " on " << threads << " threads";
    }
}

// Surfaces over the same ground stack in the order they came, whatever ids their objects got:
// of coincident floors of different areas, the same one is found after any number of other
// objects came and went.
TEST(NavigationOrder, StackedSurfacesAreFoundTheSameWhateverTheirIds) {
  auto foundArea = [](int idsTakenBefore) {
    {
      Engine other;
      std::vector<GameObject*> made;
      for (int i = 0; i < idsTakenBefore; ++i) made.push_back(&other.scene().CreateObject("Taken"));
      // Every second object is destroyed, which leaves gaps between those still there; the block
      // then ends and takes that engine with it before the tested one is made.
      for (size_t i = 0; i < made.size(); i += 2) other.scene().DestroyImmediate(*made[i]);
    }
    Engine engine;
    // Starts at 2 to pass over the walkable and the not walkable area. The floors share one place
    // exactly, so only the area in the answer tells which of them was found.
    for (int area = 2; area < kAreaCount; ++area)
      AddBox(engine.scene(), {4, 1, 4}, 0, 0, 0).AddComponent<NavSurface>().defaultArea = area;
    std::optional<NavHit> hit = engine.Service<Navigation>().SamplePosition({0, 0, 0}, 0.5f);
    return hit ? hit->area : -1;
  };
  const int first = foundArea(0);
  // If nothing were found, the answer would be -1 each time and the comparisons below would agree
  // for the wrong reason.
  EXPECT_NE(first, -1);
  for (int taken = 1; taken < 12; ++taken) EXPECT_EQ(foundArea(taken), first) << taken << " ids taken before";
}

// A 1 m floor with a solid block on it, a block joined by a link and a loose pad, under a
// surface standing on the floor; and a surface floating far above its two thin pads. Recast
// finds room for an agent inside each solid and on top of each block.
TEST_F(NavigationTest, IslandsOutOfReachAreNeverFound) {
  GameObject& level = engine.scene().CreateObject("Level");
  AddBox(engine.scene(), {20, 1, 20}, 0, 0, 0, &level.transform());
  // Its top lies 1 m above the floor, four times the climb set below, and no link leads there, so
  // it can be seen but not reached.
  AddBox(engine.scene(), {4, 1, 4}, -5, 1, -5, &level.transform());
  AddBox(engine.scene(), {4, 1, 4}, 5, 1, 5, &level.transform());
  AddBox(engine.scene(), {4, 1, 4}, -30, 0, 0, &level.transform());
  // Starts on the floor 1.5 m before the block, whose side is at z = 3, and ends on its top, 1.5 m
  // in from that edge.
  NavLink& link = AddLink({5, 0, 1.5f}, {5, 1, 4.5f});
  GameObject& far = engine.scene().CreateObject("Far");
  // Nothing lies near this surface's own position, so it cannot tell by where it stands which pad
  // is meant; the larger one, 6 m square against 2 m, is the one that counts.
  far.transform().SetPosition({0, 50, 40});
  AddBox(engine.scene(), {6, 0.2f, 6}, 0, 0, 40, &far.transform());
  AddBox(engine.scene(), {2, 0.2f, 2}, 10, 0, 40, &far.transform());
  for (GameObject* o : {&level, &far}) {
    NavSurface& surface = o->AddComponent<NavSurface>();
    surface.agentRadius = 0.3f;
    surface.agentHeight = 0.5f;
    surface.agentClimb = 0.25f;
  }
  struct Case {
    const char* what;
    Vector3 point;
    bool found;
  };
  const Case cases[] = {
      {"the floor the surface stands on", {0, 0, 0}, true},
      {"inside the floor", {8, -1, 8}, false},
      {"inside a solid block", {-5, 0, -5}, false},
      {"on a block with no way up", {-5, 1, -5}, false},
      {"inside the linked block", {5, 0, 5}, false},
      {"on the linked block", {5, 1, 5}, true},
      {"a loose pad", {-30, 0, 0}, false},
      {"the larger pad of a surface far above them", {0, 0, 40}, true},
      {"the smaller pad of that surface", {10, 0, 40}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(nav().SamplePosition(c.point, 0.3f).has_value(), c.found) << c.what;
  EXPECT_GT(nav().stats().islandPolygons, 0);

  // Without the link the block's top is an island as well; paths never end inside a block.
  link.gameObject().SetActive(false);
  EXPECT_FALSE(nav().SamplePosition({5, 1, 5}, 0.3f));
  const std::vector<Vector3> path = nav().FindPath({0, 0, 0}, {-5, 0, -5});
  ASSERT_FALSE(path.empty());
  // The block reaches 2 m from its centre on each side, so a path that ends more than 1.5 m away
  // has not stopped near the middle of the space inside it.
  EXPECT_GT(Vector3::Distance(path.back(), {-5, 0, -5}), 1.5f);
}

TEST_F(NavigationTest, BakedBoundsAreInTheSurfacesOwnSpace) {
  NavSurface& surface = AddSurface({6, 1, 4}, 10, 2, -5);
  nav().Refresh();
  ASSERT_TRUE(surface.isBaked());
  const Bounds b = surface.navMeshDataBounds();
  // The box's top face, 0.5 m in from each edge for the agent's radius.
  EXPECT_NEAR(b.center.x, 0, 0.15f);
  EXPECT_NEAR(b.center.z, 0, 0.15f);
  // The lowest point of the bounds is the top face, half the box's height of 1 above its centre.
  EXPECT_NEAR(b.center.y - b.extents.y, 0.5f, 0.1f);
  EXPECT_NEAR(b.extents.x, 2.5f, 0.15f);
  EXPECT_NEAR(b.extents.z, 1.5f, 0.15f);
}

TEST_F(NavigationTest, SurfaceWithNothingWalkableWarnsAndStaysOut) {
  GameObject& empty = engine.scene().CreateObject("Empty");
  NavSurface& surface = empty.AddComponent<NavSurface>();
  nav().Refresh();
  // A bake that found nothing still counts as done; what tells it apart is its bounds without size
  // and the one warning that names the object.
  EXPECT_TRUE(surface.isBaked());
  EXPECT_EQ(surface.navMeshDataBounds().extents, Vector3::zero());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("/Empty"), std::string::npos) << warnings[0];
}

TEST_F(NavigationTest, AreaNumbersByName) {
  EXPECT_EQ(Navigation::GetAreaFromName("Walkable"), 0);
  EXPECT_EQ(Navigation::GetAreaFromName("Not Walkable"), 1);
  EXPECT_EQ(Navigation::GetAreaFromName("Jump"), 2);
  // Names must match in case too, and an unknown one gives -1 rather than the number of some real
  // area.
  EXPECT_EQ(Navigation::GetAreaFromName("walkable"), -1);
}

// --- data files -----------------------------------------------------------------------------

class RecordingContext : public DecodeContext {
 public:
  // Keeps the messages so that they can be counted. The other overrides resolve nothing, which is
  // enough for records that hold only numbers, switches and text.
  void Error(const DataValue&, std::string message) override { errors.push_back(std::move(message)); }
  void ResolveObject(const DataValue&, std::function<void(GameObject&)>) override {}
  std::shared_ptr<const void> LoadAsset(const TypeInfo&, const DataValue&) override { return nullptr; }
  std::shared_ptr<const Template> LoadTemplate(const DataValue&) override { return nullptr; }
  std::vector<std::string> errors;
};

TEST_F(NavigationTest, ComponentsDecodeFromDataFiles) {
  for (const char* name : {"NavSurface", "NavLink", "NavAgent", "PathRequester", "PathFollower"})
    EXPECT_NE(Registry::Global().Find(name), nullptr) << name;

  GameObject& o = engine.scene().CreateObject("Insect");
  // Switched off before the components are added, so the agent takes no part in the crowd while
  // its fields are being filled.
  o.SetActive(false);
  NavAgent& agent = o.AddComponent<NavAgent>();
  RecordingContext ctx;
  DataValue fields = DataValue::Object({{"speed", DataValue::Number(2.5)},
                                        {"baseOffset", DataValue::Number(0.25)},
                                        {"autoTraverseOffMeshLink", DataValue::Bool(false)},
                                        {"agentTypeID", DataValue::Number(0)}});
  EXPECT_TRUE(DecodeRecord(*Registry::Global().Find<NavAgent>(), static_cast<Component*>(&agent), fields, ctx));
  // Compared exactly, which works because 2.5 and 0.25 have exact values as a float.
  EXPECT_EQ(agent.speed, 2.5f);
  EXPECT_EQ(agent.baseOffset, 0.25f);
  EXPECT_FALSE(agent.autoTraverseOffMeshLink);

  NavLink& link = o.AddComponent<NavLink>();
  DataValue bad = DataValue::Object({{"endPoint", DataValue::String("far")}, {"width", DataValue::Number(1)}});
  EXPECT_FALSE(DecodeRecord(*Registry::Global().Find<NavLink>(), static_cast<Component*>(&link), bad, ctx));
  // Both bad fields are reported, so decoding goes on after the first. The same context served the
  // agent above, so the count also shows that its record raised no error.
  EXPECT_EQ(ctx.errors.size(), 2u);
}

}  // namespace
}  // namespace platform
