/*
 * Drives link crossings frame by frame on a bare object and compares the path drawn, the frame of
 * the end and the final rotation with values worked out by hand. Cross does the driving: it builds
 * an engine, calls Step until that returns false and hands back a Track. The last two tests need
 * no engine, since they call the plain functions that pick a method and a facing.
 */
#include "enemies/agent_link_mover.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine.h"
#include "tests/platform/expect_near.h"

namespace {

using platform::Quaternion;
using platform::Vector3;

// The ending frame counts in frames but adds no position, so a crossing that ends on its first
// Step leaves frames at 1 and positions empty.
struct Track {
  std::vector<Vector3> positions;  // drawn on each frame that went on
  int frames = 0;                  // until the crossing ended, the last included [Units: frames]
  Quaternion finalRotation;
};

// Steps a crossing from (0, 0, 0) to endPos on a plain object at a fixed frame time.
Track Cross(LinkMoveMethod method, JumpData data, Vector3 endPos, float dt, float speed = 2,
            Quaternion newRotation = Quaternion::Euler(0, 90, 0)) {
  platform::Engine engine;
  platform::Transform& body = engine.scene().CreateObject("Agent").transform();
  LinkCrossing crossing(method, data, {}, endPos, Quaternion::identity(), newRotation, speed);
  // The cap of 10000 turns a crossing that never ends into a frame count that fails the caller's
  // check, where an open loop would hang the test.
  Track run;
  while (++run.frames < 10000 && crossing.Step(body, dt)) run.positions.push_back(body.position());
  run.finalRotation = body.rotation();
  return run;
}

TEST(LinkCrossing, ParabolaDrawsQuarterStepsAndEndsOnTheFifthFrameTurned) {
  JumpData data{JumpType::Jump, 2, 0.5f, {}};
  // A frame of 1/8 s in a duration of 0.5 s moves t by 0.25. The first frame draws t = 0 and the
  // fifth, at t = 1, ends the crossing, which leaves four positions.
  Track run = Cross(LinkMoveMethod::Parabola, data, {4, 0, 0}, 1.0f / 8);
  ASSERT_EQ(run.positions.size(), 4u);
  EXPECT_EQ(run.frames, 5);
  const float heights[] = {0, 1.5f, 2, 1.5f};  // height * 4 (t - t^2) at t = 0, .25, .5, .75
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(run.positions[i].x, static_cast<float>(i), 1e-5f) << "frame " << i;
    EXPECT_NEAR(run.positions[i].y, heights[i], 1e-5f) << "frame " << i;
  }
  EXPECT_NEAR(Quaternion::Angle(run.finalRotation, Quaternion::Euler(0, 90, 0)), 0, 1e-3f);
}

TEST(LinkCrossing, CurveRaisesByItsKeysAndAFlatCurveKeepsToTheLine) {
  // The line from (0, 0, 0) to (0, 2, 4) has y = z / 2. A curve that stays at 0 adds nothing to
  // it, and one that stays at 1 lifts every point by 1.
  JumpData flat{JumpType::Climb, 0, 0.5f, platform::Curve({{0, 0}, {1, 0}})};
  for (const Vector3& p : Cross(LinkMoveMethod::Curve, flat, {0, 2, 4}, 1.0f / 8).positions)
    EXPECT_NEAR(p.y, p.z / 2, 1e-5f);
  JumpData hump{JumpType::Climb, 0, 0.5f, platform::Curve({{0, 1}, {1, 1}})};
  for (const Vector3& p : Cross(LinkMoveMethod::Curve, hump, {0, 2, 4}, 1.0f / 8).positions)
    EXPECT_NEAR(p.y, p.z / 2 + 1, 1e-5f);
}

TEST(LinkCrossing, WalkGoesAtTheAgentsSpeedWhateverItsDurationAndTurnsWithinIt) {
  // 3 m at 2 m/s: 1.5 s, 90 frames of walking; the turn takes the 0.25 s duration.
  JumpData data{JumpType::Walk, 0, 0.25f, {}};
  Track run = Cross(LinkMoveMethod::NormalSpeed, data, {0, 0, 3}, 1.0f / 60);
  ASSERT_EQ(run.positions.size(), 90u);
  // Index 29 is the 30th frame: 30/60 s at 2 m/s makes 1 m. So a walk moves on its first frame,
  // where the parabola still draws its start.
  EXPECT_NEAR(run.positions[29].z, 1.0f, 1e-4f);
  EXPECT_NEAR(Quaternion::Angle(run.finalRotation, Quaternion::Euler(0, 90, 0)), 0, 1e-3f);
}

// Data that would never end a crossing ends it, and the link is completed.
TEST(LinkCrossing, EveryCrossingEnds) {
  struct Case {
    const char* name;
    LinkMoveMethod method;
    float duration, speed;
    // An upper bound: 1 means that the first Step must end the crossing. The walk at speed 60
    // covers its 1 m in a single frame's worth of time, and the one at no speed gets 660 frames,
    // which is 11 s.
    int mostFrames;
  };
  const Case cases[] = {
      {"teleport", LinkMoveMethod::Teleport, 0.5f, 2, 1},
      {"parabola of no duration", LinkMoveMethod::Parabola, 0, 2, 1},
      {"parabola of negative duration", LinkMoveMethod::Parabola, -1, 2, 1},
      {"walk of no duration turns at once", LinkMoveMethod::NormalSpeed, 0, 60, 4},
      {"walk at no speed gives up", LinkMoveMethod::NormalSpeed, 0.5f, 0, 60 * 11},
  };
  for (const Case& c : cases) {
    JumpData data{JumpType::Walk, 2, c.duration, {}};
    Track run = Cross(c.method, data, {0, 0, 1}, 1.0f / 60, c.speed);
    EXPECT_LE(run.frames, c.mostFrames) << c.name;
    if (c.method != LinkMoveMethod::Teleport) {
      EXPECT_NEAR(Quaternion::Angle(run.finalRotation, Quaternion::Euler(0, 90, 0)), 0, 1e-3f) << c.name;
    }
  }
}

TEST(LinkCrossing, EachJumpTypeHasItsWayOfCrossing) {
  using enum JumpType;
  const std::pair<JumpType, LinkMoveMethod> table[] = {
      {Walk, LinkMoveMethod::NormalSpeed},  {Fly, LinkMoveMethod::Curve},      {Jump, LinkMoveMethod::Parabola},
      {Fall, LinkMoveMethod::Parabola},     {Climb, LinkMoveMethod::Curve},    {Hurdle, LinkMoveMethod::Parabola},
      {Teleport, LinkMoveMethod::Teleport}, {Diving, LinkMoveMethod::Parabola}};
  for (auto [type, method] : table) {
    EXPECT_EQ(MoveMethodFor(type), method) << static_cast<int>(type);
    EXPECT_EQ(IsAirborne(type), type != Walk && type != Teleport) << static_cast<int>(type);
  }
}

TEST(LinkCrossing, FacesTheDestinationFlattenedOntoTheSurface) {
  // The yaw of 33 degrees keeps the current rotation apart from identity, so a fallback to
  // identity would fail the last two checks.
  const Quaternion current = Quaternion::Euler(0, 33, 0);
  // Up and forward along +x: the height difference is dropped.
  const Quaternion flat = FacingOnSurface({4, 3, 0}, Vector3::up(), current);
  platform::test::ExpectNear(flat * Vector3::forward(), Vector3{1, 0, 0}, 1e-5f);
  // Straight up, or no way at all: the current rotation stays.
  EXPECT_NEAR(Quaternion::Angle(FacingOnSurface({0, 5, 0}, Vector3::up(), current), current), 0, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(FacingOnSurface({}, Vector3::up(), current), current), 0, 1e-3f);
}

}  // namespace
