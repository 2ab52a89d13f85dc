/*
 * Runs small scenes in a real Engine, one fixed step at a time, and compares the resulting poses,
 * velocities, contact events and query answers with hand-worked values. The fixture builds
 * objects, and a Recorder on an object turns the contacts it hears into text lines in one shared
 * log, so a test checks who was told, what, and in which order by comparing string lists. Queries
 * go straight to the Physics service and need no step first. Tests that loop over cases clear the
 * log and destroy their objects between cases, since engine and log last for the whole test.
 */
#include "platform/physics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/data.h"
#include "platform/registry.h"
#include "tests/platform/expect_near.h"

namespace platform {
namespace {

using test::ExpectNear;

// Writes every contact its object hears as "object:event:other".
class Recorder : public Component {
 public:
  // The first two are optional and borrowed: with a null pointer that kind of record is skipped,
  // and the vectors belong to the test.
  std::vector<std::string>* log = nullptr;
  // Takes a copy of the Collision, so a test can look at normals and contact points after the step
  // that reported them. Trigger events carry no Collision and leave this list alone.
  std::vector<Collision>* collisions = nullptr;
  std::function<void(Recorder&)> onContact;

  void OnTriggerEnter(Collider& other) override { Note("enter", other); }
  void OnTriggerLeave(Collider& other) override { Note("leave", other); }
  void OnCollisionEnter(const Collision& c) override {
    if (collisions) collisions->push_back(c);
    Note("hit", *c.collider);
  }

 private:
  // The line is logged before the callback runs, so a handler can read log.back() to learn which
  // event it is in, and the entry stands even if the handler destroys this object. The callback
  // comes last because nothing of the recorder may be touched after such a handler returns.
  void Note(const char* what, Collider& other) {
    if (log) log->push_back(gameObject().name + ":" + what + ":" + other.gameObject().name);
    if (onContact) onContact(*this);
  }
};

// Holds one engine per test and the helpers that fill its scene. Objects made without a Rigidbody
// count as static. Creation order matters: several tests expect the object that joined first to be
// told first.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.log().SetEcho(false); }

  // At position in the parent's space.
  GameObject& Make(const std::string& name, Vector3 position, Transform* parent = nullptr) {
    GameObject& o = scene().CreateObject(name, parent);
    o.transform().SetLocalPosition(position);
    return o;
  }
  Recorder& Listen(GameObject& o) {
    auto& r = o.AddComponent<Recorder>();
    r.log = &log;
    return r;
  }
  // A static floor whose top is at y = 0.
  GameObject& Floor() {
    // The box is 1 m high and centred at y = -0.5, which puts its top at 0. It reaches 10 m from
    // the origin along x and z, so objects placed at x = 5 or -5 still land on it.
    GameObject& floor = Make("floor", {0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {20, 1, 20};
    return floor;
  }
  GameObject& Ball(const std::string& name, Vector3 position, bool trigger = false) {
    GameObject& o = Make(name, position);
    auto& sphere = o.AddComponent<SphereCollider>();
    sphere.radius = 0.5f;
    sphere.isTrigger = trigger;
    return o;
  }
  // Advances by the fixed time step, so that one call to engine.Step is meant as one simulation
  // step. The literal 0.02 in the expected values below is this same step length in seconds.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.Step(Time::fixedDeltaTime);
  }
  Scene& scene() { return engine.scene(); }
  Physics& physics() { return engine.Service<Physics>(); }

  Engine engine;
  std::vector<std::string> log;
};

// ---- bodies ------------------------------------------------------------------------------

TEST_F(PhysicsTest, ForceActsOverOneStepAndImpulseAtOnce) {
  struct Case {
    ForceMode mode;
    float expected;  // after one step [Units: m/s]
  };
  // With mass 2, a force of 10 N over 0.02 s gives 10 / 2 * 0.02 = 0.1 m/s, while an impulse of 10
  // gives 10 / 2 = 5 m/s whatever the step length. Gravity and angular drag are off to leave the
  // push as the one influence.
  for (Case c : {Case{ForceMode::Force, 10.0f / 2 * 0.02f}, Case{ForceMode::Impulse, 10.0f / 2}}) {
    GameObject& o = Ball("ball", {0, 10, 0});
    auto& rb = o.AddComponent<Rigidbody>();
    rb.mass = 2;
    rb.useGravity = false;
    rb.angularDrag = 0;
    rb.AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(rb.velocity().x, c.expected, 1e-5f);
    Steps(1);  // a force does not carry on into the next step
    EXPECT_NEAR(rb.velocity().x, c.expected, 1e-5f);
    scene().DestroyImmediate(o);
  }
}

TEST_F(PhysicsTest, TorqueFollowsTheSameModes) {
  GameObject& o = Ball("ball", {0, 10, 0});
  auto& rb = o.AddComponent<Rigidbody>();
  rb.useGravity = false;
  rb.angularDrag = 0;
  rb.AddTorque({0, 1, 0}, ForceMode::Force);
  Steps(1);
  float afterForce = rb.angularVelocity().y;
  // The spin is reset so that the second torque starts from rest like the first. The moment of
  // inertia then cancels out of the comparison: the impulse must give 1 / 0.02 = 50 times the spin
  // of the force.
  rb.SetAngularVelocity({});
  rb.AddTorque({0, 1, 0}, ForceMode::Impulse);
  Steps(1);
  EXPECT_GT(afterForce, 0);
  EXPECT_NEAR(rb.angularVelocity().y, afterForce / 0.02f, 1e-3f);
}

TEST_F(PhysicsTest, DynamicBodyWritesItsPoseAndDragSlowsIt) {
  GameObject& o = Ball("ball", {0, 10, 0});
  auto& rb = o.AddComponent<Rigidbody>();
  Steps(50);  // one second of free fall
  // The exact fall in one second is 4.905 m. Stepwise integration that updates velocity before
  // position gives 9.81 * 0.02 * 0.02 * (1 + 2 + ... + 50) = 5.003 m, and the 0.15 m tolerance has
  // room for that difference.
  EXPECT_NEAR(o.transform().position().y, 10 - 0.5f * 9.81f, 0.15f);
  EXPECT_NEAR(rb.velocity().y, -9.81f, 1e-3f);

  rb.useGravity = false;
  rb.drag = 5;
  rb.SetVelocity({0, 0, 10});
  Steps(1);
  // Drag is linear in the step: 10 * (1 - 5 * 0.02) = 9 m/s. An exponential decay would give 10 *
  // exp(-0.1), about 9.05, which is outside the tolerance, so this pins down the formula and not
  // just the slowing.
  EXPECT_NEAR(rb.velocity().z, 10 * (1 - 5 * 0.02f), 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushes) {
  Floor();
  GameObject& pusher = Make("pusher", {-3, 0.5f, 0});
  pusher.AddComponent<BoxCollider>();
  pusher.AddComponent<Rigidbody>().isKinematic = true;
  GameObject& ball = Ball("ball", {0, 0.5f, 0});
  ball.AddComponent<Rigidbody>();
  // The pusher moves 100 * 0.05 = 5 m, from x = -3 to x = 2, at 2.5 m/s. Its front face ends at
  // 2.5, so a ball centre beyond that shows that the ball was pushed ahead and not passed through.
  for (int i = 0; i < 100; ++i) {
    pusher.transform().Translate({0.05f, 0, 0});
    Steps(1);
  }
  EXPECT_NEAR(pusher.transform().position().x, 2, 1e-4f);  // never moved by the simulation
  EXPECT_GT(ball.transform().position().x, 2.5f);
}

TEST_F(PhysicsTest, KinematicBodyTakesTheVelocityOfItsMotionOverTheStep) {
  struct Case {
    const char* name;
    Vector3 move;       // each step [Units: m]
    float turnDegrees;  // about y, each step
    Vector3 velocity;
    Vector3 angularVelocity;  // [Units: rad/s]
  };
  // Expected velocities are the motion of one step divided by 0.02 s: 0.1 m gives 5 m/s, -0.02 m
  // gives -1 m/s, and a turn of 1 degree gives 50 degrees per second, about 0.873 rad/s. The sign
  // of the turn carries over to the y component.
  const Case cases[] = {
      {"still", {}, 0, {}, {}},
      {"moving", {0.1f, 0, -0.02f}, 0, {5, 0, -1}, {}},
      {"turning", {}, 1, {}, {0, kDeg2Rad / Time::fixedDeltaTime, 0}},
      {"both", {0, 0.04f, 0}, -2, {0, 2, 0}, {0, -2 * kDeg2Rad / Time::fixedDeltaTime, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& o = Make(c.name, {0, 5, 0});
    // Starting from a rotation that is not the identity matters for the exact check below:
    // rounding in a quaternion such as this one must not come out as a tiny spin when the object
    // does not turn.
    o.transform().SetRotation(Quaternion::Euler(0, 37, 0));
    o.AddComponent<BoxCollider>();
    auto& rb = o.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    // Lets the body join the simulation at its starting pose before any motion is measured.
    Steps(1);
    for (int i = 0; i < 3; ++i) {
      o.transform().SetPositionAndRotation(o.transform().position() + c.move,
                                           Quaternion::Euler(0, c.turnDegrees, 0) * o.transform().rotation());
      Steps(1);
    }
    ExpectNear(rb.velocity(), c.velocity, 1e-3f);
    ExpectNear(rb.angularVelocity(), c.angularVelocity, 1e-3f);
    if (c.turnDegrees == 0) {
      EXPECT_EQ(rb.angularVelocity().sqrMagnitude(), 0.0f);  // exactly: no turn
    }
    engine.scene().DestroyImmediate(o);
  }
}

TEST_F(PhysicsTest, SwitchingToKinematicStopsTheSimulationMovingIt) {
  GameObject& o = Ball("ball", {0, 10, 0});
  auto& rb = o.AddComponent<Rigidbody>();
  Steps(5);
  rb.isKinematic = true;
  // The pose is taken while the ball still has the speed of five steps of falling. Exact equality
  // after 20 more steps shows that none of that speed, and no gravity, reaches the transform while
  // the body is kinematic.
  Vector3 held = o.transform().position();
  Steps(20);
  EXPECT_EQ(o.transform().position(), held);
  rb.isKinematic = false;
  Steps(5);
  EXPECT_LT(o.transform().position().y, held.y);
}

TEST_F(PhysicsTest, SleepingBodyFallsWhenItsSupportGoes) {
  struct Case {
    const char* what;
    std::function<void(GameObject& floor)> remove;
  };
  // Different ways for the support to vanish. A sleeping body is not simulated until something
  // wakes it, so each case has to wake the box by itself; otherwise it would hang in the air.
  const Case cases[] = {
      {"collider disabled", [](GameObject& f) { f.GetComponent<BoxCollider>()->SetEnabled(false); }},
      {"object deactivated", [](GameObject& f) { f.SetActive(false); }},
      {"object destroyed", [this](GameObject& f) { scene().Destroy(f); }},
      {"moved down by code",
       [](GameObject& f) {
         f.transform().Translate({0, -3, 0});
       }},
      {"moved aside by code",
       [](GameObject& f) {
         f.transform().Translate({25, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    // Held as a Ref because one of the cases destroys the floor. The check at the end of the loop
    // then tells whether there is still a floor to remove.
    Ref<GameObject> floor = Floor();
    GameObject& box = Make("box", {0, 0.5f, 0});
    box.AddComponent<BoxCollider>();
    auto& rb = box.AddComponent<Rigidbody>();
    for (int i = 0; i < 500 && !rb.IsSleeping(); ++i) Steps(1);
    ASSERT_TRUE(rb.IsSleeping()) << c.what;
    c.remove(*floor);
    // In 25 steps, half a second, the box falls about 1.2 m, from y = 0.5 to roughly -0.7, past
    // the limit of -0.5. The floor lowered by 3 m has its top at -3, so the box is still in the
    // air and awake when checked.
    Steps(25);
    EXPECT_FALSE(rb.IsSleeping()) << c.what;
    EXPECT_LT(box.transform().position().y, -0.5f) << c.what;
    scene().DestroyImmediate(box);
    if (floor) scene().DestroyImmediate(*floor);
  }
}

// ---- collision contacts ------------------------------------------------------------------

TEST_F(PhysicsTest, DroppedSphereHitsTheFloorOnceWithAnUpwardNormal) {
  GameObject& floor = Floor();
  GameObject& ball = Ball("ball", {0, 2, 0});
  ball.AddComponent<Rigidbody>();
  std::vector<Collision> ballHits, floorHits;
  Listen(ball).collisions = &ballHits;
  Listen(floor).collisions = &floorHits;
  // The fall of 1.5 m takes about 0.55 s, or 28 steps, and the rest of the 3 s is spent on the
  // floor. One hit each therefore means that resting contact is not reported again step after
  // step.
  Steps(150);  // falls, lands, rests
  ASSERT_EQ(ballHits.size(), 1u);
  ASSERT_EQ(floorHits.size(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"floor:hit:ball", "ball:hit:floor"}));  // in joining order
  const Collision& hit = ballHits[0];
  EXPECT_EQ(hit.collider, floor.GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, nullptr);
  ASSERT_FALSE(hit.contacts.empty());
  // The normal is given from the receiver's side and points towards the receiver: up for the ball,
  // down for the floor. The rigidbody field is likewise the other side's, so it is null for the
  // ball, because the floor has no body.
  EXPECT_NEAR(hit.GetContact(0).normal.y, 1, 1e-3f);
  EXPECT_NEAR(hit.GetContact(0).point.y, 0, 0.05f);
  EXPECT_NEAR(floorHits[0].GetContact(0).normal.y, -1, 1e-3f);
  EXPECT_EQ(floorHits[0].rigidbody, ball.GetComponent<Rigidbody>());
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, FastSmallBodyMeetsAThinWallInsteadOfPassingThrough) {
  // A thrown stone (0.04 m, 50 g) from a lob up to twice the hardest throw (30 m/s, 0.6 m a
  // step), against a pane, a board and a door that moves by its transform; four starting points
  // a quarter step apart put the step ends everywhere around the wall.
  constexpr float kWallZ = 1, kRadius = 0.04f;
  // At 60 m/s a step is 1.2 m, while the stone is 0.08 m across and the wall at most 0.05 m thick,
  // so positions at step ends alone could lie on both sides of the wall without ever touching it.
  for (float speed : {2.0f, 10.0f, 30.0f, 60.0f})
    for (float thickness : {0.01f, 0.05f})
      for (bool door : {false, true})
        for (Vector3 direction : {Vector3{0, 0, 1}, Vector3{0.5f, 0, 0.866f}})
          for (int phase = 0; phase < 4; ++phase) {
            SCOPED_TRACE(testing::Message() << speed << " m/s, " << thickness << " m thick" << (door ? ", door" : "")
                                            << ", heading x " << direction.x << ", phase " << phase);
            GameObject& wall = Make("wall", {0, 0, kWallZ});
            wall.AddComponent<BoxCollider>().size = {8, 4, thickness};
            if (door) wall.AddComponent<Rigidbody>().isKinematic = true;
            const float stepLength = speed * Time::fixedDeltaTime;
            // Moves the start back by 0, 1/4, 1/2 or 3/4 of a step along the flight line. At 60
            // m/s these are 0, 0.3, 0.6 and 0.9 m.
            GameObject& stone = Make("stone", direction * -(phase * stepLength / 4));
            stone.AddComponent<SphereCollider>().radius = kRadius;
            auto& rb = stone.AddComponent<Rigidbody>();
            rb.mass = 0.05f;
            rb.useGravity = false;
            rb.SetVelocity(direction * speed);
            Listen(stone);
            // Far enough to have passed the wall, and a step more for the contact to be told.
            Steps(static_cast<int>(std::ceil(2.5f / stepLength)) + 1);
            // The centre must stay in front of the near face. This is checked apart from the log
            // entry, since a stone could be stopped without its contact being told, or told and
            // still end up behind the wall.
            EXPECT_LT(stone.transform().position().z, kWallZ - thickness / 2);
            // Told, so that the stone's own reaction runs.
            EXPECT_EQ(log.empty() ? "" : log.front(), "stone:hit:wall");
            log.clear();
            scene().DestroyImmediate(stone);
            scene().DestroyImmediate(wall);
          }
}

TEST_F(PhysicsTest, StoneLiftedOffABoxForOneStepHitsItOnce) {
  // A stone thrown slowly onto a box settles on it. Bullet drops a small body's contact points
  // once the surfaces part by about a millimetre, so a stone that lifts off that far for a single
  // step and comes back is still the one contact; away for longer, it meets the box anew.
  struct Away {
    float lift;  // m off the top
    int steps;
    // Counts all hits in the log, the first landing included: 1 means that the return was taken as
    // the same contact, 2 that it was told as a new one.
    size_t hits;
  };
  constexpr float kRadius = 0.04f;
  for (float speed : {1.0f, 1.5f, 2.0f, 2.5f})
    for (float degrees : {0.0f, 30.0f, 60.0f})
      for (Away away : {Away{0.002f, 1, 1}, Away{0.004f, 1, 1}, Away{0.05f, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << speed << " m/s, " << degrees << " deg off vertical, " << away.lift
                                        << " m off for " << away.steps << " steps");
        GameObject& box = Floor();
        const float radians = degrees * 3.14159265f / 180;
        const Vector3 heading{std::sin(radians), -std::cos(radians), 0};
        // Starts 0.3 m back along the heading from the point where the stone just touches the top,
        // so whatever the angle it arrives near the origin. At 60 degrees the start is 0.15 m
        // above that point.
        GameObject& stone = Make("stone", Vector3{0, kRadius, 0} - heading * 0.3f);
        stone.AddComponent<SphereCollider>().radius = kRadius;
        auto& rb = stone.AddComponent<Rigidbody>();
        rb.mass = 0.05f;
        rb.SetVelocity(heading * speed);
        Listen(stone);
        Steps(50);  // landed, and rolling or at rest on the top
        // Checked before the lift, so that a stone that bounced on landing is not mistaken for one
        // that was told twice on its return.
        ASSERT_EQ(log, std::vector<std::string>{"stone:hit:floor"});
        ASSERT_NEAR(stone.transform().position().y, kRadius, 0.002f);
        rb.SetVelocity({});
        stone.transform().SetPosition(stone.transform().position() + Vector3{0, away.lift, 0});
        // With steps at 1 this runs nothing, and the velocity set next brings the stone back in
        // the very next step. With 3 it stays up for two whole steps first.
        Steps(away.steps - 1);
        // Distance over step time: 0.002 m needs 0.1 m/s and 0.05 m needs 2.5 m/s to be covered in
        // 0.02 s.
        rb.SetVelocity({0, -away.lift / Time::fixedDeltaTime, 0});  // back within the step
        Steps(10);
        EXPECT_EQ(log, std::vector<std::string>(away.hits, "stone:hit:floor"));
        log.clear();
        scene().DestroyImmediate(stone);
        scene().DestroyImmediate(box);
      }
}

TEST_F(PhysicsTest, ChildColliderReportsToItsObjectAndToTheBodysObject) {
  Floor();
  GameObject& root = Make("root", {0, 2, 0});
  root.AddComponent<Rigidbody>();
  GameObject& foot = Make("foot", {0.5f, -0.2f, 0}, &root.transform());
  foot.AddComponent<SphereCollider>().radius = 0.3f;
  Listen(root);
  Listen(foot);
  Steps(100);
  // One contact gives two events: first to the object that holds the collider, then to the object
  // that holds the body. The order is not that of the Listen calls, where the root came first.
  EXPECT_EQ(log, (std::vector<std::string>{"foot:hit:floor", "root:hit:floor"}));
  EXPECT_EQ(foot.GetComponent<Collider>()->attachedRigidbody(), root.GetComponent<Rigidbody>());
  // The body's pose is written to the root; the child rides along.
  EXPECT_NEAR(foot.transform().position().y, 0.3f, 0.05f);
}

TEST_F(PhysicsTest, StaticPairsAndKinematicPairsDoNotCollide) {
  GameObject& a = Make("a", {0, 0, 0});
  a.AddComponent<BoxCollider>();
  // The unit boxes overlap by half a metre, from x = 0 to 0.5, so the empty log comes from the
  // kinds of body involved and not from a gap between them.
  GameObject& b = Make("b", {0.5f, 0, 0});
  b.AddComponent<BoxCollider>();
  b.AddComponent<Rigidbody>().isKinematic = true;
  Listen(a);
  Listen(b);
  Steps(5);
  EXPECT_TRUE(log.empty());
}

// ---- trigger contacts --------------------------------------------------------------------

TEST_F(PhysicsTest, BodyPassingThroughATriggerEntersAndLeavesOnce) {
  GameObject& zone = Make("zone", {0, 0, 0});
  zone.AddComponent<BoxCollider>().isTrigger = true;
  GameObject& ball = Ball("ball", {-3, 0, 0});
  auto& rb = ball.AddComponent<Rigidbody>();
  rb.useGravity = false;
  rb.SetVelocity({5, 0, 0});
  Listen(zone);
  Listen(ball);
  // The surfaces meet when the ball is at x = -1, after 0.4 s, and part at x = 1, after 0.8 s. Two
  // seconds of flight end at x = 7, well clear of the zone. The zone is told first both times
  // because it joined first.
  Steps(100);
  EXPECT_EQ(log,
            (std::vector<std::string>{"zone:enter:ball", "ball:enter:zone", "zone:leave:ball", "ball:leave:zone"}));
  EXPECT_NEAR(rb.velocity().x, 5, 1e-4f);  // a trigger does not push
}

TEST_F(PhysicsTest, EndingEitherSideInsideATriggerGivesOneLeave) {
  struct Case {
    const char* name;
    std::function<void(GameObject& zone, GameObject& ball)> end;
    std::vector<std::string> expected;
  };
  // The rule behind the expected lists: an object that is still active hears the leave, even if
  // its own collider or body was just disabled, while an object that was deactivated or destroyed
  // hears nothing. The surviving side is told exactly once in every case.
  std::vector<Case> cases = {
      {"disable the visitor's collider",
       [](GameObject&, GameObject& b) { b.GetComponent<Collider>()->SetEnabled(false); },
       {"zone:leave:ball", "ball:leave:zone"}},
      {"disable the trigger",
       [](GameObject& z, GameObject&) { z.GetComponent<Collider>()->SetEnabled(false); },
       {"zone:leave:ball", "ball:leave:zone"}},
      {"deactivate the visitor", [](GameObject&, GameObject& b) { b.SetActive(false); }, {"zone:leave:ball"}},
      {"destroy the visitor",
       [this](GameObject&, GameObject& b) {
         scene().Destroy(b);
         Steps(1);
       },
       {"zone:leave:ball"}},
      {"destroy the trigger", [this](GameObject& z, GameObject&) { scene().DestroyImmediate(z); }, {"ball:leave:zone"}},
      // Its collider turns static, and static colliders do not meet static triggers.
      {"disable the visitor's body",
       [](GameObject&, GameObject& b) { b.GetComponent<Rigidbody>()->SetEnabled(false); },
       {"zone:leave:ball", "ball:leave:zone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& zone = Make("zone", {0, 0, 0});
    zone.AddComponent<BoxCollider>().isTrigger = true;
    GameObject& ball = Ball("ball", {0, 0, 0});
    ball.AddComponent<Rigidbody>().useGravity = false;
    Listen(zone);
    Listen(ball);
    // Both enter events must be in and cleared before the case acts, so that what is compared
    // afterwards holds only the effect of ending the contact.
    Steps(2);
    ASSERT_EQ(log.size(), 2u);
    log.clear();
    c.end(zone, ball);
    Steps(3);
    EXPECT_EQ(log, c.expected);
    log.clear();
    for (GameObject* root : scene().roots()) scene().DestroyImmediate(*root);
    // Cleared again because tearing down the scene can itself log events, and these would show up
    // in the next case.
    log.clear();
  }
}

TEST_F(PhysicsTest, TriggerOnAKinematicBodyMeetsStaticColliders) {
  GameObject& link = Make("link", {0, 0, 0});
  link.AddComponent<BoxCollider>().isTrigger = true;
  GameObject& insect = Make("insect", {-3, 0, 0});
  insect.AddComponent<Rigidbody>().isKinematic = true;
  // Both colliders are triggers here and one has no body at all. A moving kinematic body is enough
  // for the pair to be noticed, unlike solid static and kinematic colliders, which do not report
  // each other. The insect travels 6 m, from x = -3 to 3, and so passes right through.
  insect.AddComponent<CapsuleCollider>().isTrigger = true;
  Listen(insect);
  for (int i = 0; i < 60; ++i) {
    insect.transform().Translate({0.1f, 0, 0});
    Steps(1);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"insect:enter:link", "insect:leave:link"}));
}

// ---- changes made from inside contact handlers -------------------------------------------

TEST_F(PhysicsTest, BodyDestroyedInItsOwnHandlerHearsNothingMore) {
  Floor();
  GameObject& zone = Make("zone", {0, 1, 0});
  zone.AddComponent<BoxCollider>().size = {4, 0.2f, 4};
  zone.GetComponent<BoxCollider>()->isTrigger = true;
  GameObject& ball = Ball("ball", {0, 3, 0});
  ball.AddComponent<Rigidbody>();
  // The ball is destroyed while its own enter is being told. The zone must still get its leave, or
  // it would go on counting a visitor that no longer exists; the ball gets no leave because it is
  // gone.
  Listen(ball).onContact = [this](Recorder& self) { scene().DestroyImmediate(self.gameObject()); };
  Listen(zone);
  Steps(150);
  EXPECT_EQ(log, (std::vector<std::string>{"zone:enter:ball", "ball:enter:zone", "zone:leave:ball"}));
}

TEST_F(PhysicsTest, HandlerDisablingItsTriggerEndsThePairForBothSides) {
  GameObject& target = Ball("target", {0, 0, 0});
  GameObject& shot = Ball("shot", {0, 0, 0}, true);
  shot.AddComponent<Rigidbody>().useGravity = false;
  // The target joined first, so it is told first.
  Listen(target).onContact = [&shot](Recorder&) { shot.GetComponent<Collider>()->SetEnabled(false); };
  Listen(shot);
  Steps(3);
  // The target heard the enter and then the leave; the shot never heard of the pair.
  EXPECT_EQ(log, (std::vector<std::string>{"target:enter:shot", "target:leave:shot"}));
}

TEST_F(PhysicsTest, VisitorDestroyedBeforeItsLeaveIsToldStillGivesTheLeave) {
  GameObject& zone = Make("zone", {0, 0, 0});
  zone.AddComponent<BoxCollider>().isTrigger = true;
  std::vector<GameObject*> visitors;
  for (const char* name : {"first", "second"}) {
    GameObject& v = Ball(name, {0, 0, 0});
    v.AddComponent<Rigidbody>().isKinematic = true;
    Listen(v);
    visitors.push_back(&v);
  }
  Listen(zone).onContact = [&](Recorder&) {
    // The condition holds for just one event, so the second visitor is destroyed once, while its
    // own leave from the same step is still due. The zone is told of that leave all the same, and
    // the second visitor logs nothing itself.
    if (log.back() == "zone:leave:first") scene().DestroyImmediate(*visitors[1]);
  };
  Steps(1);
  log.clear();
  for (GameObject* v : visitors) v->transform().SetPosition({10, 0, 0});  // both leave in one step
  Steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"zone:leave:first", "zone:leave:second", "first:leave:zone"}));
}

TEST_F(PhysicsTest, ObjectsCreatedAndMovedInHandlersJoinTheNextStep) {
  Floor();
  GameObject& ball = Ball("ball", {0, 1, 0});
  ball.AddComponent<Rigidbody>();
  int spawned = 0;
  Listen(ball).onContact = [&](Recorder& self) {
    // The ball lands twice, so the counter keeps the second landing from spawning and teleporting
    // again.
    if (spawned++) return;
    GameObject& extra = Ball("extra", {5, 1, 0});
    extra.AddComponent<Rigidbody>();
    Listen(extra);
    self.transform().SetPosition({-5, 3, 0});  // teleported: lands again, later
  };
  Steps(150);
  // After the first hit the extra ball has 0.5 m to fall, and the teleported one 2.5 m, so the
  // extra lands first. A second hit for the ball also shows that the teleport ended its old
  // contact with the floor.
  EXPECT_EQ(log, (std::vector<std::string>{"ball:hit:floor", "extra:hit:floor", "ball:hit:floor"}));
}

// ---- queries -----------------------------------------------------------------------------

TEST_F(PhysicsTest, RayFindsTheNearestColliderOnItsMask) {
  // The layer table is shared by the whole process, so names set here remain for later tests.
  // Other tests that use layer 11 agree on the same name.
  LayerTable::Global().Set(11, "Enemy");
  GameObject& near = Make("near", {0, 0, 2});
  near.AddComponent<BoxCollider>();
  GameObject& far = Make("far", {0, 0, 6});
  far.AddComponent<BoxCollider>();
  far.layer = 11;
  Ray ray{{0, 0, -5}, {0, 0, 1}};

  RaycastHit hit = physics().Raycast(ray);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider.get(), near.GetComponent<Collider>());
  // The near box is 1 m deep and centred at z = 2, so its face is at 1.5, which is 6.5 m from the
  // start at z = -5. The first miss below uses a length of 6, just short of that face.
  EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
  EXPECT_EQ(hit.point, (Vector3{0, 0, 1.5f}));
  EXPECT_EQ(hit.normal, (Vector3{0, 0, -1}));

  hit = physics().Raycast(ray, Physics::kInfinity, LayerMask::GetMask({"Enemy"}));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.transform(), &far.transform());

  struct Miss {
    const char* name;
    float maxDistance;
    LayerMask mask;
  };
  for (Miss m : {Miss{"too short", 6, LayerMask::All()}, Miss{"no layer", 100, LayerMask{}},
                 Miss{"zero length", 0, LayerMask::All()}}) {
    SCOPED_TRACE(m.name);
    hit = physics().Raycast(ray, m.maxDistance, m.mask);
    EXPECT_FALSE(hit);
    EXPECT_EQ(hit.point, Vector3::zero());
  }
}

TEST_F(PhysicsTest, RaySeesObjectsMovedByCodeBeforeTheNextStep) {
  GameObject& insect = Make("insect", {0, 0, 5});
  insect.AddComponent<CapsuleCollider>();
  insect.AddComponent<Rigidbody>().isKinematic = true;
  GameObject& head = Make("head", {0, 1.2f, 0}, &insect.transform());
  head.AddComponent<SphereCollider>().radius = 0.3f;
  head.layer = 19;
  Steps(1);
  // Only the parent is moved and no step follows, yet the ray must find the child collider at its
  // new place. The head's front is at z = 5 - 0.3 = 4.7. The layer mask keeps the insect's own
  // capsule out of the answer.
  insect.transform().SetPosition({3, 0, 5});
  RaycastHit hit = physics().Raycast(Ray{{3, 1.2f, 0}, {0, 0, 1}}, Physics::kInfinity, LayerMask::Layer(19));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider.get(), head.GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody(), insect.GetComponent<Rigidbody>());
  EXPECT_NEAR(hit.distance, 4.7f, 1e-3f);
}

TEST_F(PhysicsTest, MeshOnAKinematicBodyIsFoundAsItself) {
  // A ramp of four triangles beside a box, both moving with one kinematic body.
  auto ramp = std::make_shared<CollisionMesh>();
  ramp->vertices = {{-2, 0, -2}, {0, 0, -2}, {2, 0, -2}, {-2, 0, 2}, {0, 0, 2}, {2, 0, 2}};
  // The order of indices decides which way a face looks: for 0, 3, 1 the cross product of the
  // edges (0, 0, 4) and (2, 0, 0) is (0, 8, 0), so the face looks up, towards the ray and the
  // falling ball.
  ramp->triangles = {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5};
  GameObject& cart = Make("cart", {0, 0, 0});
  cart.AddComponent<Rigidbody>().isKinematic = true;
  // Shifted 5 m aside so that ray and ball can meet nothing but the deck. The hit must then name
  // the deck's collider, though the body belongs to the cart.
  cart.AddComponent<BoxCollider>().center = {-5, 0, 0};
  GameObject& deck = Make("deck", {0, 0, 0}, &cart.transform());
  deck.AddComponent<MeshCollider>().mesh = ramp;
  GameObject& ball = Ball("ball", {1.5f, 1, 1});
  ball.AddComponent<Rigidbody>();
  std::vector<Collision> hits;
  Listen(ball).collisions = &hits;

  RaycastHit hit = physics().Raycast(Ray{{1.5f, 5, -1}, {0, -1, 0}});  // onto the last triangle
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider.get(), deck.GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody(), cart.GetComponent<Rigidbody>());
  Steps(50);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].collider, deck.GetComponent<Collider>());
}

TEST_F(PhysicsTest, RayThroughAScreenPointHitsWhatTheCameraShowsThere) {
  Camera& camera = Make("camera", {0, 1.5f, 0}).AddComponent<Camera>();
  camera.transform().SetEulerAngles({10, 20, 0});
  GameObject& wall = Make("wall", {0, 0, 20});
  wall.AddComponent<BoxCollider>().size = {40, 10, 1};
  GameObject& head = Make("head", {3, 1, 9});
  head.AddComponent<SphereCollider>().radius = 0.25f;
  // Goes from world to screen and back to a ray, so the two camera conversions must be inverses of
  // each other. The head's radius is only 0.25 m at a distance of more than 9 m, and a small error
  // would make the ray hit the wall behind it.
  Vector3 aim = camera.WorldToScreenPoint(head.transform().position());
  Ray ray = camera.ScreenPointToRay(aim);
  RaycastHit hit = physics().Raycast(ray);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.transform(), &head.transform());
  // Measured from ray.origin and not from the camera, so the check holds wherever along the line
  // the ray begins. The radius comes off because the ray aims at the centre and stops at the
  // surface.
  EXPECT_NEAR(hit.distance, (head.transform().position() - ray.origin).magnitude() - 0.25f, 1e-3f);
}

TEST_F(PhysicsTest, RaycastHitReadsEmptyOnceItsColliderIsGone) {
  GameObject& wall = Make("wall", {0, 0, 3});
  wall.AddComponent<BoxCollider>();
  RaycastHit hit = physics().Raycast(Ray{{0, 0, 0}, {0, 0, 1}});
  ASSERT_TRUE(hit);
  scene().DestroyImmediate(wall);
  // A hit can be kept beyond the life of what it struck: it turns false and its transform reads
  // null, where a plain pointer would dangle.
  EXPECT_FALSE(hit);
  EXPECT_EQ(hit.transform(), nullptr);
}

TEST_F(PhysicsTest, SphereOverlapReturnsEveryColliderOnceTriggersIncluded) {
  GameObject& zone = Make("zone", {0, 0, 0});
  zone.AddComponent<BoxCollider>().isTrigger = true;
  GameObject& insect = Make("insect", {0.5f, 0, 0});
  insect.AddComponent<Rigidbody>().isKinematic = true;
  insect.AddComponent<SphereCollider>().radius = 0.3f;
  Make("head", {0, 0.3f, 0}, &insect.transform()).AddComponent<SphereCollider>().radius = 0.2f;
  Make("away", {5, 0, 0}).AddComponent<SphereCollider>();

  std::vector<std::string> names;
  for (Collider* c : physics().OverlapSphere({0.3f, 0, 0}, 0.5f)) names.push_back(c->gameObject().name);
  // Insect and head belong to one body but are listed separately, one entry per collider. The
  // head's centre is about 0.36 m from the query centre, inside the summed radii of 0.5 + 0.2. The
  // object at x = 5 is out of reach.
  EXPECT_EQ(names, (std::vector<std::string>{"zone", "insect", "head"}));

  names.clear();
  for (Collider* c : physics().OverlapSphere({0.3f, 0, 0}, 0.5f, LayerMask::All(), QueryTriggers::Ignore))
    names.push_back(c->gameObject().name);
  EXPECT_EQ(names, (std::vector<std::string>{"insect", "head"}));
}

TEST_F(PhysicsTest, SphereSweepFindsWhatAFastSmallBodyWouldPassBetweenSteps) {
  // A 0.3 m box (an insect) between two places 0.8 m apart: a 0.05 m sphere at either end
  // overlaps nothing, the sweep meets it.
  Make("insect", {0, 0, 0.4f}).AddComponent<BoxCollider>().size = {0.3f, 0.3f, 0.3f};
  auto& zone = Make("zone", {0, 0, 0.6f}).AddComponent<BoxCollider>();
  zone.isTrigger = true;
  zone.size = {2, 2, 0.1f};
  GameObject& grazed = Make("grazed", {0.13f, 0, 0.2f});  // 0.03 m beside the centre line
  grazed.AddComponent<SphereCollider>().radius = 0.1f;
  grazed.layer = 11;
  Ray path{{0, 0, 0}, {0, 0, 1}};
  EXPECT_TRUE(physics().OverlapSphere({0, 0, 0.8f}, 0.05f).empty());

  auto names = [](const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const RaycastHit& h : hits) out.push_back(h.collider->gameObject().name);
    return out;
  };
  std::vector<RaycastHit> hits = physics().SphereCastAll(path, 0.05f, 0.8f);
  // Results are ordered by how far the sphere travels before contact, not by creation. With radius
  // 0.05 it meets grazed at 0.2 - sqrt(0.15 * 0.15 - 0.13 * 0.13), about 0.125, insect at 0.25 -
  // 0.05 = 0.2, and zone at 0.55 - 0.05 = 0.5.
  EXPECT_EQ(names(hits), (std::vector<std::string>{"grazed", "insect", "zone"}));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_NEAR(hits[1].distance, 0.25f - 0.05f, 1e-3f);
  // The distance is that of the sphere's centre, while the point lies on the struck surface, one
  // sphere radius further on.
  EXPECT_NEAR(hits[1].point.z, 0.25f, 1e-3f);
  EXPECT_NEAR(hits[1].normal.z, -1, 1e-3f);

  EXPECT_EQ(names(physics().SphereCastAll(path, 0.05f, 0.8f, LayerMask::All(), QueryTriggers::Ignore)),
            (std::vector<std::string>{"grazed", "insect"}));
  EXPECT_EQ(names(physics().SphereCastAll(path, 0.05f, 0.8f, LayerMask::Layer(11))),
            (std::vector<std::string>{"grazed"}));
  // A sweep of 0.1 m ends just before the first contact at about 0.125 m.
  EXPECT_EQ(names(physics().SphereCastAll(path, 0.05f, 0.1f)), (std::vector<std::string>{}));
  // The moving body's own colliders, its trigger included, are left out when it is named.
  GameObject& shot = Make("shot", {0, 0, 0.05f});
  auto& body = shot.AddComponent<Rigidbody>();
  body.useGravity = false;
  shot.AddComponent<SphereCollider>().radius = 0.03f;
  auto& reach = Make("shotTrigger", {0, 0, 0.45f}, &shot.transform()).AddComponent<SphereCollider>();
  reach.isTrigger = true;
  reach.radius = 0.05f;
  // The shot already overlaps the sphere at the start, since 0.05 m is less than 0.05 + 0.03, and
  // so it comes first. Its trigger sits at z = 0.05 + 0.45 = 0.5 and is met after 0.4 m, between
  // insect and zone.
  EXPECT_EQ(names(physics().SphereCastAll(path, 0.05f, 0.8f)),
            (std::vector<std::string>{"shot", "grazed", "insect", "shotTrigger", "zone"}));
  EXPECT_EQ(names(physics().SphereCastAll(path, 0.05f, 0.8f, LayerMask::All(), QueryTriggers::Collide, &body)),
            (std::vector<std::string>{"grazed", "insect", "zone"}));
  // A length that is not a number and a ray without a direction both give an empty list.
  EXPECT_TRUE(physics().SphereCastAll(path, 0.05f, std::numeric_limits<float>::quiet_NaN()).empty());
  EXPECT_TRUE(physics().SphereCastAll(Ray{{0, 0, 0}, {0, 0, 0}}, 0.05f, 1).empty());
}

// ---- layers and data ---------------------------------------------------------------------

class TestContext : public DecodeContext {
 public:
  // Collects decoding errors so a test can check that a failure was also reported. The other
  // overrides do nothing or return null, which is enough for layer masks, as these refer to no
  // objects or assets.
  std::vector<std::string> errors;
  void Error(const DataValue&, std::string message) override { errors.push_back(std::move(message)); }
  void ResolveObject(const DataValue&, std::function<void(GameObject&)>) override {}
  std::shared_ptr<const void> LoadAsset(const TypeInfo&, const DataValue&) override { return nullptr; }
  std::shared_ptr<const Template> LoadTemplate(const DataValue&) override { return nullptr; }
};

DataValue Names(std::vector<std::string> names) {
  std::vector<DataValue> items;
  for (auto& n : names) items.push_back(DataValue::String(n));
  return DataValue::Array(std::move(items));
}

TEST(LayerMaskTest, DecodesNamesAndNumbers) {
  LayerTable::Global().Set(11, "Enemy");
  LayerTable::Global().Set(19, "Head");
  struct Case {
    const char* name;
    DataValue value;
    bool ok;
    uint32_t bits;
  };
  // A list of names sets one bit per layer, a whole number is taken as the bits themselves (5 sets
  // bits 0 and 2), and -1 sets all 32. One unknown name fails the whole list even beside a known
  // one, and a bare string is refused although it names a known layer.
  std::vector<Case> cases = {
      {"names", Names({"Enemy", "Head"}), true, (1u << 11) | (1u << 19)},
      {"number", DataValue::Number(5), true, 5},
      {"every layer", DataValue::Number(-1), true, ~0u},
      {"unknown name", Names({"Enemy", "Nowhere"}), false, 0},
      {"fraction", DataValue::Number(1.5), false, 0},
      {"string", DataValue::String("Enemy"), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestContext ctx;
    LayerMask mask;
    EXPECT_EQ(Codec<LayerMask>::Decode(c.value, mask, ctx), c.ok);
    EXPECT_EQ(ctx.errors.empty(), c.ok);
    // The mask is compared only after a success; what a failed decode leaves in it is not part of
    // the rule tested here.
    if (c.ok) {
      EXPECT_EQ(mask.value, c.bits);
    }
  }
  EXPECT_EQ(LayerTable::Global().NameToLayer("Head"), 19);
  EXPECT_EQ(LayerTable::Global().LayerToName(11), "Enemy");
  EXPECT_EQ(LayerTable::Global().NameToLayer("Nowhere"), -1);
  EXPECT_EQ(LayerTable::Global().LayerToName(40), "");
}

TEST_F(PhysicsTest, BodiesAndCollidersAreDescribedInData) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  fs::path folder = fs::path(::testing::TempDir()) / ("sling_physics_" + std::to_string(::getpid()));
  fs::create_directories(folder / "Meshes");
  // The stream is a temporary, so it is closed and the text is on disk by the end of this
  // statement, before the scene that names the mesh is loaded.
  std::ofstream(folder / "Meshes/Ground.json")
      << R"({"type": "CollisionMesh", "vertices": [[-5, 0, -5], [5, 0, -5], [0, 0, 5]], "triangles": [0, 2, 1]})";
  UseDataFolders(engine, {folder});
  std::vector<DataError> errors;
  auto roots = LoadSceneText(engine, R"json([
    {"name": "ground", "components": [{"type": "MeshCollider", "mesh": "Meshes/Ground"}]},
    {"name": "crate", "position": [0, 3, 0], "components": [
      {"type": "Rigidbody", "mass": 4, "useGravity": false, "drag": 0},
      {"type": "BoxCollider", "size": [2, 1, 1], "center": [0, 0.5, 0]},
      {"type": "SphereCollider", "isTrigger": true, "radius": 2}]}
  ])json",
                             "scene.json", errors);
  // Removed before the first assertion, because a failing ASSERT returns from the test and would
  // leave the folder behind. The mesh has to be fully loaded by now, as the ray below still hits
  // it.
  fs::remove_all(folder);
  ASSERT_EQ(roots.size(), 2u) << (errors.empty() ? "" : errors[0].ToString());
  EXPECT_EQ(Registry::Global().Find("Collider")->add, nullptr);  // only the shapes are made

  GameObject& crate = *roots[1];
  auto* rb = crate.GetComponent<Rigidbody>();
  rb->AddForce({4, 0, 0}, ForceMode::Impulse);
  // An impulse changes the velocity at once, with no step needed: 4 / 4 = 1 m/s. This also shows
  // that the mass came from the data.
  EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
  Bounds box = crate.GetComponent<BoxCollider>()->bounds();
  EXPECT_EQ(box.center, (Vector3{0, 3.5f, 0}));
  EXPECT_EQ(box.size(), (Vector3{2, 1, 1}));
  // The box reaches only up to y = 3 + 0.5 + 0.5 = 4, while the trigger sphere reaches up to 3 + 2
  // = 5, so a small query at 4.8 finds the trigger alone.
  EXPECT_EQ(physics().OverlapSphere({0, 4.8f, 0}, 0.1f).size(), 1u);  // the trigger, radius 2
  RaycastHit hit = physics().Raycast(Ray{{1, 1, 0}, {0, -1, 0}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.transform(), &roots[0]->transform());
  EXPECT_NEAR(hit.distance, 1, 1e-4f);
}

TEST_F(PhysicsTest, BadShapeDataIsReportedAndHarmless) {
  std::vector<std::string> warnings;
  Subscription logging = engine.log().AddListener(
      [&warnings](LogLevel, std::string_view text) { warnings.emplace_back(text); });
  GameObject& o = Make("bad", {0, 0, 0});
  o.AddComponent<SphereCollider>().radius = -1;
  auto& mesh = Make("mesh", {0, 0, 0}).AddComponent<MeshCollider>();
  auto data = std::make_shared<CollisionMesh>();
  data->vertices = {{0, 0, 0}, {1, 0, 0}};
  // Index 2 points past the two vertices, whose indices are 0 and 1.
  data->triangles = {0, 1, 2};
  mesh.mesh = data;
  mesh.SetEnabled(false);
  // Switching the collider off and on again must not lead to a second warning about the same mesh.
  mesh.SetEnabled(true);
  GameObject& ball = Ball("ball", {0, 5, 0});
  auto& rb = ball.AddComponent<Rigidbody>();
  rb.drag = std::numeric_limits<float>::quiet_NaN();
  rb.AddForce({std::numeric_limits<float>::infinity(), 0, 0});
  Steps(2);
  // The count covers two steps and several bad values, so a problem is not reported anew each
  // step, and the ball gets one warning although both its drag and its force are unusable. Each
  // text holds the path of the object concerned.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("/ball"), std::string::npos);
  EXPECT_NE(warnings[1].find("/bad"), std::string::npos);
  EXPECT_NE(warnings[2].find("/mesh"), std::string::npos);
  EXPECT_TRUE(std::isfinite(ball.transform().position().x));
  // The bad values are dropped without taking the body out of the simulation: gravity still acts
  // on it and its position stays finite.
  EXPECT_LT(rb.velocity().y, 0);  // still falls
  EXPECT_FALSE(physics().Raycast({0, 10, 0}, {std::numeric_limits<float>::quiet_NaN(), -1, 0}));
}

TEST_F(PhysicsTest, StaticColliderGeometryFeedsNavigation) {
  GameObject& floor = Make("floor", {0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().size = {4, 1, 2};
  std::vector<Vector3> vertices;
  std::vector<uint32_t> indices;
  floor.GetComponent<BoxCollider>()->AppendWorldTriangles(vertices, indices);
  // Six faces of two triangles with three indices each make 36.
  ASSERT_EQ(indices.size(), 36u);
  int up = 0;
  for (size_t i = 0; i < indices.size(); i += 3) {
    Vector3 a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
    Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    // The vector from the box's centre to the middle of the triangle points out of a convex shape,
    // so a positive dot product with the normal means that the face looks outwards.
    Vector3 outward = ((a + b + c) / 3 - Vector3{0, -0.5f, 0});
    EXPECT_GT(Vector3::Dot(n, outward), 0);  // every face winds outwards
    if (n == Vector3::up()) {
      ++up;
      EXPECT_NEAR(a.y, 0, 1e-6f);
    }
  }
  // The upper side is one rectangle, hence two triangles, and both lie at y = -0.5 + 0.5 = 0, the
  // height to walk on.
  EXPECT_EQ(up, 2);

  auto& trigger = Make("zone", {0, 0, 0}).AddComponent<BoxCollider>();
  trigger.isTrigger = true;
  size_t before = indices.size();
  // Triggers can be walked through, so they must add nothing to the walkable geometry. The call
  // appends to the same lists, and the unchanged count shows that the floor's triangles were kept
  // as well.
  trigger.AppendWorldTriangles(vertices, indices);
  EXPECT_EQ(indices.size(), before);
}

}  // namespace
}  // namespace platform
