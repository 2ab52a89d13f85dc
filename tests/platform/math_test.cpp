#include "platform/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/platform/expect_near.h"

namespace platform {
namespace {

using test::ExpectNear;

TEST(Euler, RotatesZThenXThenY) {
  ExpectNear(Quaternion::Euler(-90, 90, 0), {-0.5f, 0.5f, 0.5f, 0.5f});
  // Composition order: Ry * Rx * Rz.
  Quaternion composed = Quaternion::Euler(0, 30, 0) * Quaternion::Euler(20, 0, 0) * Quaternion::Euler(0, 0, 10);
  ExpectNear(Quaternion::Euler(20, 30, 10), composed);
  // Yaw turns +Z towards +X (left-handed, +Y up).
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
  // Pitch down by a positive x: forward tips towards -Y.
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
}

TEST(Euler, ReadsBackWithinZeroTo360) {
  struct Case {
    Vector3 in, out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},    {{10, 20, 30}, {10, 20, 30}},   {{-10, -20, -30}, {350, 340, 330}},
      {{0, 370, 0}, {0, 10, 0}}, {{45, 180, 90}, {45, 180, 90}}, {{0, -0.0001f, 0}, {0, 359.9999f, 0}},
  };
  for (const Case& c : cases) {
    Vector3 e = Quaternion::Euler(c.in).eulerAngles();
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
    ExpectNear(e, c.out, 2e-3f);
    EXPECT_GE(e.x, 0);
    EXPECT_LT(e.y, 360);
  }
  // At the pole the decomposition folds z into y but keeps the same rotation.
  Quaternion pole = Quaternion::Euler(90, 30, 20);
  Vector3 back = pole.eulerAngles();
  EXPECT_TRUE(Quaternion::Euler(back) == pole);
}

// Close to the pole the angles still read back as they were set, and right at it the rotation
// read back is the same rotation.
TEST(Euler, ReadsBackNearThePole) {
  auto rotationError = [](Quaternion a, Quaternion b) {  // either sign of b [Units: degrees]
    float minus = std::hypot(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), a.w - b.w);
    float plus = std::hypot(std::hypot(a.x + b.x, a.y + b.y, a.z + b.z), a.w + b.w);
    return 2 * std::min(minus, plus) * kRad2Deg;
  };
  for (float x : {88.0f, 89.2f, 89.5f, 89.9f, -89.5f}) {
    SCOPED_TRACE(x);
    Vector3 back = Quaternion::Euler(x, 30, 40).eulerAngles();
    ExpectNear(back, {x < 0 ? 360 + x : x, 30, 40}, 0.02f);
  }
  for (float x : {89.95f, 89.98f, 89.99f, 90.0f, -89.99f})
    for (Vector3 yz : {Vector3(0, 30, 40), Vector3(0, 250, 300)}) {
      Quaternion q = Quaternion::Euler(x, yz.y, yz.z);
      SCOPED_TRACE(testing::Message() << x << "," << yz.y << "," << yz.z);
      EXPECT_LT(rotationError(q, Quaternion::Euler(q.eulerAngles())), 0.1f);
    }
}

TEST(LookRotation, PointsForwardKeepsUp) {
  Quaternion q = Quaternion::LookRotation({1, 0, 0}, Vector3::up());
  ExpectNear(q * Vector3::forward(), {1, 0, 0});
  ExpectNear(q * Vector3::up(), {0, 1, 0});
  Quaternion tilted = Quaternion::LookRotation({0, 1, 1}, Vector3::up());
  ExpectNear(tilted * Vector3::forward(), Vector3{0, 1, 1}.normalized());
  EXPECT_GT((tilted * Vector3::up()).y, 0.5f);
  ExpectNear(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
  // Forward parallel to up still gives a rotation that looks along forward.
  ExpectNear(Quaternion::LookRotation(Vector3::up(), Vector3::up()) * Vector3::forward(), Vector3::up());
}

TEST(LookRotation, LevelDirectionsTakeTheTurnAboutUpThatAnyUpWouldGive) {
  // Straight up takes a shortcut; an up a hair off it takes the general way. Both must agree,
  // signs included, all the way round (through the branch at z = -0.5 and straight behind).
  const Vector3 nearlyUp = Vector3{0, 1, 1e-7f}.normalized();
  for (float degrees = -180; degrees <= 180; degrees += 7.5f) {
    SCOPED_TRACE(degrees);
    const float radians = degrees * kDeg2Rad;
    const Vector3 flat{2 * std::sin(radians), 0, 2 * std::cos(radians)};
    const Quaternion q = Quaternion::LookRotation(flat);
    const Quaternion general = Quaternion::LookRotation(flat, nearlyUp);
    ExpectNear(q, general);
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-6f);
    ExpectNear(q * Vector3::forward(), flat.normalized());
  }
}

TEST(Slerp, ClampsAndTakesTheShortWay) {
  Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 350, 0);
  ExpectNear(Quaternion::Slerp(a, b, 0.5f) * Vector3::forward(), Vector3::forward());
  EXPECT_TRUE(Quaternion::Slerp(a, b, -1) == a);
  EXPECT_TRUE(Quaternion::Slerp(a, b, 2) == b);
  Quaternion quarter = Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f);
  EXPECT_NEAR(quarter.eulerAngles().y, 45, 1e-3f);
}

TEST(MoveTowards, LandsExactlyWithinReach) {
  EXPECT_EQ(MoveTowards(0.0f, 1.0f, 0.4f), 0.4f);
  EXPECT_EQ(MoveTowards(0.9f, 1.0f, 0.4f), 1.0f);
  Vector3 target{1.0f, 2.0f, 3.0f};
  Vector3 near = target - Vector3{0.001f, 0, 0};
  Vector3 landed = Vector3::MoveTowards(near, target, 0.01f);
  EXPECT_EQ(landed.x, target.x);
  EXPECT_EQ(landed.y, target.y);
  ExpectNear(Vector3::MoveTowards(Vector3::zero(), {10, 0, 0}, 2), {2, 0, 0});
}

TEST(Equality, UsesTheSquaredDistanceThreshold) {
  Vector3 a{1, 1, 1};
  EXPECT_TRUE(a == a + Vector3(9e-6f, 0, 0));     // 8.1e-11 below the threshold
  EXPECT_FALSE(a == a + Vector3(1.1e-5f, 0, 0));  // 1.21e-10 above
}

TEST(Angles, DeltaAndLerpWrap) {
  EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
  EXPECT_FLOAT_EQ(LerpAngle(350, 10, 0.5f), 360);
  EXPECT_FLOAT_EQ(Repeat(-1, 360), 359);
}

TEST(Matrix, TrsInverseAndPerspective) {
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
  ExpectNear(m.MultiplyPoint({0, 0, 1}), {3, 2, 3});
  ExpectNear(m.inverse().MultiplyPoint(m.MultiplyPoint({0.3f, -1, 2})), {0.3f, -1, 2});
  Matrix4x4 p = Matrix4x4::Perspective(60, 1, 0.5f, 100);
  EXPECT_NEAR(p.MultiplyPoint({0, 0, 0.5f}).z, -1, 1e-4f);
  EXPECT_NEAR(p.MultiplyPoint({0, 0, 100}).z, 1, 1e-4f);
}

}  // namespace
}  // namespace platform
