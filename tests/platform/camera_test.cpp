/*
 * Runs the cameras through whole engine frames and compares the views with positions worked out by
 * hand. The rig tests set up virtual cameras, call Frame, and then read the view of the virtual
 * camera, the transform of the real camera, or both. They cover the stages of a view (follow, aim,
 * offset, shake) and then the choice of the live camera and the blend between two. The screen
 * mapping tests use a camera without the rig and check that casting a ray through a pixel and
 * projecting a point back undo each other.
 */
#include "platform/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/engine.h"
#include "tests/platform/expect_near.h"

namespace platform {
namespace {

using test::ExpectNear;

class CameraRigTest : public ::testing::Test {
 protected:
  CameraRigTest() {
    engine.input().screenSize = {540, 960};
    camera = &engine.scene().CreateObject("Main Camera").AddComponent<Camera>();
  }

  // With the shared default of 10, cameras tie unless a test gives a priority, and a tie is
  // settled by which was activated last.
  VirtualCamera& AddVirtualCamera(const char* name, int priority = 10) {
    auto& vc = engine.scene().CreateObject(name).AddComponent<VirtualCamera>();
    vc.priority = priority;
    return vc;
  }
  void Frame(float dt = 1.0f / 60) { engine.Step(dt); }
  CameraRig& rig() { return engine.Service<CameraRig>(); }

  Engine engine;
  Camera* camera = nullptr;
};

TEST_F(CameraRigTest, OffsetIsAppliedInTheCamerasOwnAxes) {
  struct Case {
    Vector3 euler, offset, expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},   {{0, 90, 0}, {0, 0, 2}, {2, 0, 0}},  // facing +X, forward is +X
      {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},                                      // and right is -Z
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},                                      // looking straight down
      {{0, 180, 0}, {0, 1, 0}, {0, 1, 0}},                                      // up stays up under a yaw
  };
  VirtualCamera& vc = AddVirtualCamera("Offset");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.euler.y << " offset " << c.offset.x << "," << c.offset.y << ","
                                      << c.offset.z);
    // The camera stands at the origin, so the expected world position is simply the offset turned
    // by the camera's rotation.
    vc.transform().SetPositionAndRotation({0, 0, 0}, Quaternion::Euler(c.euler));
    vc.cameraOffset.offset = c.offset;
    Frame();
    ExpectNear(vc.viewPosition(), c.expected);
    ExpectNear(camera->transform().position(), c.expected);
    // The offset is a correction of the view: the virtual camera's own transform stays put.
    ExpectNear(vc.transform().position(), {0, 0, 0});
  }
}

TEST_F(CameraRigTest, FollowArmPlacesTheCameraBehindTheTargetsShoulder) {
  struct Case {
    const char* name;
    Vector3 targetPosition, targetEuler, shoulder;
    float arm, distance;
    Vector3 expected;
  };
  // Worked through for the first case: a yaw of 90 turns the shoulder offset (0.5, -0.4, 0) into
  // (0, -0.4, -0.5), which puts the shoulder at (1, 1.6, 2.5). In the second, the arm of length 1
  // tilts to (0, 0.866, 0.5) and going 2 back adds (0, 1, -1.732), which gives (0, 1.866, -1.232).
  const Case cases[] = {
      // shoulder (1, 1.6, 2.5), hand 0.4 above it, camera 2 back along +X
      {"yawed", {1, 2, 3}, {0, 90, 0}, {0.5f, -0.4f, 0}, 0.4f, 2, {-1, 2, 2.5f}},
      // pitched 30 degrees down: the arm tilts with the target, the shoulder does not
      {"pitched", {0, 0, 0}, {30, 0, 0}, {0, 0, 0}, 1, 2, {0, 1.8660254f, -1.2320508f}},
      {"shoulder ignores pitch", {0, 0, 0}, {30, 0, 0}, {0.5f, 0, 0}, 0, 0, {0.5f, 0, 0}},
  };
  Transform& target = engine.scene().CreateObject("Target").transform();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new camera for each case, because the first placement is not damped; a reused one could
    // lag behind the target's jump to the next pose.
    VirtualCamera& vc = AddVirtualCamera(c.name);
    vc.follow = &target;
    vc.thirdPersonFollow.shoulderOffset = c.shoulder;
    vc.thirdPersonFollow.verticalArmLength = c.arm;
    vc.thirdPersonFollow.cameraDistance = c.distance;
    target.SetPositionAndRotation(c.targetPosition, Quaternion::Euler(c.targetEuler));
    Frame();
    ExpectNear(vc.viewPosition(), c.expected);
    EXPECT_EQ(vc.viewRotation(), Quaternion::Euler(c.targetEuler));
    // Following moves the virtual camera's own transform, unlike the offset and the shake, which
    // change the view alone.
    ExpectNear(vc.transform().forward(), target.forward());
    // Switched off so that cameras of earlier cases do not compete with the next one.
    vc.gameObject().SetActive(false);
  }
}

TEST_F(CameraRigTest, FollowDampingLagsInCameraAxesAndConverges) {
  Transform& target = engine.scene().CreateObject("Target").transform();
  target.SetRotation(Quaternion::Euler(0, 90, 0));
  VirtualCamera& vc = AddVirtualCamera("Follow");
  vc.follow = &target;
  // The values are shoulder offset, arm length, camera distance and damping per view axis. The
  // target faces +X, so the damped view z is world X.
  vc.thirdPersonFollow = {{0, 0, 0}, 0, 2, {0, 0, 0.5f}};  // lag only along the view
  Frame();
  ExpectNear(vc.viewPosition(), {-2, 0, 0});  // the first placement is not damped

  // The camera's goal is now (8, 3, 0), two behind the target, which leaves a gap of 10 along the
  // view.
  target.SetPosition({10, 3, 0});  // up (view y) and forward (view z, world +X)
  Frame(0);
  // Height has no damping and is caught up at once, even in a frame of zero length.
  ExpectNear(vc.viewPosition(), {-2, 3, 0});  // no time, no catch-up along the view
  Frame(0.1f);
  // The gap shrinks by exp(-dt / damping): after 0.1 s with a damping of 0.5 about 0.819 of it is
  // left, so x is 8 - 8.19 = -0.19.
  float left = std::exp(-0.1f / 0.5f);
  ExpectNear(vc.viewPosition(), {8 - 10 * left, 3, 0});
  // 300 frames are 5 s, ten times the damping. That leaves about 0.0004 of the gap, which is
  // within the tolerance below.
  for (int i = 0; i < 300; ++i) Frame();
  ExpectNear(vc.viewPosition(), {8, 3, 0}, 1e-3f);
}

TEST_F(CameraRigTest, LookAtAimsTheViewAndTheOffsetFollowsThatAim) {
  Transform& target = engine.scene().CreateObject("Target").transform();
  target.SetPositionAndRotation({0, 0, 0}, Quaternion::Euler(0, 90, 0));
  Transform& aim = engine.scene().CreateObject("Aim").transform();
  aim.SetPosition({0, 0, 10});
  VirtualCamera& vc = AddVirtualCamera("Watcher");
  vc.follow = &target;
  vc.lookAt = &aim;
  vc.thirdPersonFollow = {{0, 0, 0}, 0, 2, {0, 0, 0}};  // placed at (-2, 0, 0), behind the target
  vc.cameraOffset.offset = {0, 0, 1};                   // one metre along the view
  Frame();
  // The aim is taken from the followed position, before the offset is added. The direction is (2,
  // 0, 10) normalised, about (0.196, 0, 0.981), and the offset then moves the view one metre along
  // it, to about (-1.804, 0, 0.981).
  Vector3 towardsAim = (Vector3(0, 0, 10) - Vector3(-2, 0, 0)).normalized();
  ExpectNear(vc.viewRotation() * Vector3(0, 0, 1), towardsAim);
  ExpectNear(vc.viewPosition(), Vector3(-2, 0, 0) + towardsAim);
  ExpectNear(camera->transform().forward(), towardsAim);
}

TEST_F(CameraRigTest, NoiseGainsScaleTheShake) {
  struct Case {
    const char* name;
    float amplitudeGain, frequencyGain;
    bool moves, offsetFromRest;
  };
  const Case cases[] = {
      {"both zero", 0, 0, false, false},
      {"no amplitude", 0, 3, false, false},
      {"frozen phase", 2, 0, false, false},  // the phase never leaves zero, where noise is zero
      {"shaking", 1, 3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualCamera& vc = AddVirtualCamera(c.name, 100);
    vc.transform().SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(10, 20, 0));
    vc.noise.profile = {{0.1f, 0.1f, 0.1f}, {2, 2, 1}, 1};
    vc.noise.amplitudeGain = c.amplitudeGain;
    vc.noise.frequencyGain = c.frequencyGain;
    // Two separate questions: moved compares a frame with the one before, offset compares it with
    // the pose at rest. A shake frozen at some other phase would be offset without moving.
    bool moved = false, offset = false;
    Vector3 previous = vc.transform().position();
    // Many frames are needed because the noise may pass through zero in a single one.
    for (int i = 0; i < 40; ++i) {
      Frame();
      offset |= !(vc.viewPosition() == Vector3(1, 2, 3)) || !(vc.viewRotation() == Quaternion::Euler(10, 20, 0));
      moved |= !(vc.viewPosition() == previous);
      previous = vc.viewPosition();
    }
    EXPECT_EQ(moved, c.moves);
    EXPECT_EQ(offset, c.offsetFromRest);
    ExpectNear(vc.transform().position(), {1, 2, 3});  // shake never reaches the transform
    vc.gameObject().SetActive(false);
  }
}

TEST_F(CameraRigTest, LiveCameraFollowsPriorityThenRecency) {
  // Without a blend the real camera cuts to the new view in the same frame, so its position can be
  // compared after a single step.
  rig().blendTime = 0;
  VirtualCamera& a = AddVirtualCamera("A", 10);
  VirtualCamera& b = AddVirtualCamera("B", 10);
  VirtualCamera& high = AddVirtualCamera("High", 20);
  high.gameObject().SetActive(false);
  a.transform().SetPosition({1, 0, 0});
  b.transform().SetPosition({2, 0, 0});
  high.transform().SetPosition({3, 0, 0});

  struct Step {
    const char* what;
    std::function<void()> act;
    VirtualCamera* live;
  };
  // The steps build on each other and cannot be reordered. B keeps the priority 30 it gets in the
  // fourth step, so High can win again only once B is disabled; when High goes too, A is the last
  // one active.
  const Step steps[] = {
      {"tie goes to the later activation", [] {}, &b},
      {"re-enabling makes it the most recent", [&] { a.SetEnabled(false), a.SetEnabled(true); }, &a},
      {"higher priority wins over recency", [&] { high.gameObject().SetActive(true); }, &high},
      {"a raised priority takes over", [&] { b.priority = 30; }, &b},
      {"disabled cameras never live", [&] { b.SetEnabled(false); }, &high},
      {"back down to the most recent tie", [&] { high.gameObject().SetActive(false); }, &a},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    Frame();
    EXPECT_EQ(rig().LiveCamera(), s.live);
    ExpectNear(camera->transform().position(), s.live->transform().position());
  }
  // With no virtual camera left there is nothing to show, and the rig leaves the real camera where
  // it was instead of resetting it.
  a.gameObject().SetActive(false);
  Frame();
  EXPECT_EQ(rig().LiveCamera(), nullptr);
  ExpectNear(camera->transform().position(), a.transform().position());  // the last view stays
}

TEST_F(CameraRigTest, ChangeOfLiveCameraEasesOverTheBlendTime) {
  rig().blendTime = 1;
  VirtualCamera& a = AddVirtualCamera("A", 10);
  a.transform().SetPosition({0, 0, 0});
  a.lens.fieldOfView = 40;
  // This frame makes A live before B exists. Without it B would be the first live camera and would
  // cut in with no blend.
  Frame(0.25f);
  ExpectNear(camera->transform().position(), {0, 0, 0});  // the first live camera cuts in
  EXPECT_FALSE(rig().isBlending());

  VirtualCamera& b = AddVirtualCamera("B", 20);
  b.transform().SetPosition({10, 0, 0});
  b.lens.fieldOfView = 80;
  // The frame in which the change happens already counts towards the blend, so two frames of 0.25
  // s reach the half way point and four complete it.
  Frame(0.25f);
  EXPECT_TRUE(rig().isBlending());
  float quarter = camera->transform().position().x;
  Frame(0.25f);
  ExpectNear(camera->transform().position(), {5, 0, 0});  // ease-in-out is half way at half time
  // The lens is blended along with the position: half way from 40 to 80 is 60.
  EXPECT_NEAR(camera->lens.fieldOfView, 60, 1e-3f);
  EXPECT_GT(quarter, 0);
  // A linear blend would be at exactly 2.5 after a quarter of the time.
  EXPECT_LT(quarter, 2.5f);  // slower than linear at the start
  Frame(0.25f);
  Frame(0.25f);
  EXPECT_FALSE(rig().isBlending());
  ExpectNear(camera->transform().position(), {10, 0, 0});
  EXPECT_EQ(camera->lens.fieldOfView, 80);
}

class ScreenMappingTest : public ::testing::TestWithParam<Vector2> {};

TEST_P(ScreenMappingTest, RayThroughScreenPointAndProjectionAreInverse) {
  Engine engine;
  engine.input().screenSize = {540, 960};
  Camera& camera = engine.scene().CreateObject("Camera").AddComponent<Camera>();
  camera.lens = {60, 0.3f, 500};
  // A pose turned about two axes and away from the origin, so that a swapped axis or a forgotten
  // translation cannot cancel out.
  camera.transform().SetPositionAndRotation({2, 1.5f, -4}, Quaternion::Euler(15, -30, 0));
  Vector2 screen = GetParam();

  Ray ray = camera.ScreenPointToRay({screen.x, screen.y, 0});
  EXPECT_NEAR(ray.direction.magnitude(), 1, 1e-5f);
  Vector3 origin = camera.WorldToScreenPoint(ray.origin);
  EXPECT_NEAR(origin.x, screen.x, 1e-2f);
  EXPECT_NEAR(origin.y, screen.y, 1e-2f);
  EXPECT_NEAR(origin.z, 0.3f, 1e-4f);  // the ray starts on the near plane
  // Points along the ray at different depths must all land on the pixel the ray was cast through.
  for (float distance : {1.0f, 7.5f, 120.0f}) {
    Vector3 back = camera.WorldToScreenPoint(ray.GetPoint(distance));
    EXPECT_NEAR(back.x, screen.x, 1e-2f) << distance;
    EXPECT_NEAR(back.y, screen.y, 1e-2f) << distance;
  }
  // The renderer's matrices put the point on the same pixel.
  Vector3 world = ray.GetPoint(7.5f);
  // The result is used as normalised device coordinates straight away, so MultiplyPoint has to
  // include the division by w. They run from -1 to 1: x = 0 becomes (0 + 1) * 0.5 * 540 = 270, the
  // middle column.
  Vector3 ndc = camera.projectionMatrix().MultiplyPoint(camera.worldToCameraMatrix().MultiplyPoint(world));
  EXPECT_NEAR((ndc.x + 1) * 0.5f * 540, screen.x, 1e-2f);
  EXPECT_NEAR((ndc.y + 1) * 0.5f * 960, screen.y, 1e-2f);
  EXPECT_GT(ndc.z, -1);
  EXPECT_LT(ndc.z, 1);
}

INSTANTIATE_TEST_SUITE_P(CentreAndCorners, ScreenMappingTest,
                         ::testing::Values(Vector2{270, 480}, Vector2{0, 0}, Vector2{540, 0}, Vector2{0, 960},
                                           Vector2{540, 960}));

TEST(ScreenMapping, CentreRayIsTheForwardAxisAndPointsBehindHaveNegativeDepth) {
  Engine engine;
  engine.input().screenSize = {540, 960};
  Camera& camera = engine.scene().CreateObject("Camera").AddComponent<Camera>();
  // Facing +X, so a world point (10, 1, 0) is 10 ahead and 1 up.
  camera.transform().SetRotation(Quaternion::Euler(0, 90, 0));
  ExpectNear(camera.ScreenPointToRay({270, 480, 0}).direction, {1, 0, 0});
  Vector3 above = camera.WorldToScreenPoint({10, 1, 0});
  EXPECT_NEAR(above.x, 270, 1e-3f);
  EXPECT_GT(above.y, 480);  // origin bottom left: up on screen is larger y
  EXPECT_NEAR(above.z, 10, 1e-4f);
  // The sign of the depth is what tells a caller that a point lies behind the camera; x and y
  // alone do not show it.
  EXPECT_LT(camera.WorldToScreenPoint({-10, 0, 0}).z, 0);

  // Width divided by height would be 0 / 0 here.
  engine.input().screenSize = {0, 0};  // a minimised window must not yield NaN
  Ray ray = camera.ScreenPointToRay({0, 0, 0});
  EXPECT_FALSE(std::isnan(ray.direction.x));
  EXPECT_FALSE(std::isnan(camera.WorldToScreenPoint({10, 0, 0}).x));
}

}  // namespace
}  // namespace platform
