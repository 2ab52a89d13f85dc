// The stress level: a 60 m floor with four raised platforms reached by ramps, N insects roaming
// it on a navigation surface, and a projectile thrown at one of them every 0.5 s. 3,600 frames
// of 1/60 s, 50 Hz physics, headless; one JSON line of frame times, hits and peak memory.
//
// --mode engine runs it through the engine (NavAgents, colliders, components); --mode bare has
// the libraries do the same work directly (a Bullet world, Detour path queries, corners
// walked by hand), the floor the engine's frame is measured against.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <btBulletDynamicsCommon.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data.h"
#include "platform/detour/areas.h"
#include "platform/detour/bake.h"
#include "platform/detour/world.h"
#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace {

using namespace platform;

// Runs one fixed workload in one of two ways and times each frame of it. main parses the flags and
// hands them to RunEngine or RunBare. Both build the level from LevelBlocks, try PlatformsReached
// before any insect exists, place the insects on random surface points, then loop over the frames
// and return a Result, which main reduces to a mean, a median and a 95th percentile. Both take aim
// with ThrowVelocity and share the sizes and speeds below, so a constant changed here changes both
// runs alike.
constexpr float kFrame = Engine::kHeadlessDeltaTime;
constexpr float kStep = Time::fixedDeltaTime;
constexpr float kHalfFloor = 30;             // [Units: m]
constexpr float kWalkSpeed = 2;              // [Units: m/s]
constexpr float kBodyRadius = 0.2f;          // [Units: m]
constexpr float kBodyLength = 0.4f;          // between the caps [Units: m]
constexpr float kHeadRadius = 0.1f;          // [Units: m]
constexpr Vector3 kHeadAt{0, 0.25f, 0.45f};  // in the insect's own axes [Units: m]
constexpr Vector3 kThrowFrom{0, 1.6f, -28};  // [Units: m]
constexpr float kThrowSpeed = 15;            // across the ground [Units: m/s]
// Counted in physics steps, not frames, so both modes throw on the same step numbers: 25 steps of
// 0.02 s. The default 3,600 frames last 60 s, which is 3,000 steps and so about 120 throws.
constexpr int kStepsPerThrow = 25;           // 0.5 s
constexpr float kProjectileRadius = 0.05f, kProjectileMass = 0.1f, kTriggerRadius = 0.1f;  // [Units: m, kg, m]
constexpr float kProjectileLife = 5;                                                       // [Units: s]
constexpr float kSampleRadius = 5;  // around a random floor point for the nearest surface point [Units: m]

// Defaults for a run without flags. Parse keeps agents and frames at 1 or more, and later code
// leans on that: RunBare picks a target without checking for an empty list, and main divides by
// the number of frames.
struct Options {
  int agents = 200;
  int frames = 3600;
  // Read by RunEngine alone, where it goes to each NavAgent; the insects of RunBare walk straight
  // through each other.
  bool avoidance = false;
  bool bare = false;
  uint32_t seed = 20240601;
};

// The size is the full edge lengths in the block's own axes. BoxCollider takes it as it is, while
// Bullet's box shape wants half of it.
struct Block {
  Vector3 center, size;
  Quaternion rotation;
};

// The floor, the platforms and their ramps, each ramp on the platform's side that faces the
// centre along x.
std::vector<Block> LevelBlocks() {
  // The floor's centre lies half its thickness down, which puts its top at y = 0. The platforms
  // below, 1 m high and centred at 0.5, have their tops at y = 1.
  std::vector<Block> blocks{{{0, -0.5f, 0}, {60, 1, 60}, Quaternion::identity()}};
  constexpr float kThickness = 0.2f, kRun = 4, kRise = 1, kWidth = 3;  // [Units: m]
  for (float x : {-15.0f, 15.0f})
    for (float z : {-15.0f, 15.0f}) {
      blocks.push_back({{x, 0.5f, z}, {10, 1, 10}, Quaternion::identity()});
      const float side = x > 0 ? -1.0f : 1.0f;                             // towards the centre
      // For the platform at x = 15, side is -1 and climb is (4, 1, 0) normalized, about (0.97,
      // 0.24, 0): a slope of about 14 degrees, well under the 45 the surface allows.
      const Vector3 climb = Vector3{-side * kRun, kRise, 0}.normalized();  // up the ramp
      // Perpendicular to climb and pointing upwards for either side. At x = 15 it is about (-0.24,
      // 0.97, 0), and its product with climb is zero.
      const Vector3 up{-climb.y * -side, std::abs(climb.x), 0};            // out of its top face
      // At x = 15 this is (8, 0.5, z), so the ramp's top face runs from x = 6 on the floor to x =
      // 10 at y = 1, where the 10 m wide platform begins.
      const Vector3 middle{x + side * (5 + kRun / 2), kRise / 2, z};       // of its top face
      // The box is pushed down by half its thickness along its own normal, so that its top face,
      // not its middle, meets the floor and the platform's edge without a step.
      blocks.push_back({middle - up * (kThickness / 2),
                        {std::hypot(kRun, kRise), kThickness, kWidth},
                        Quaternion::FromToRotation(Vector3::right(), climb)});
    }
  return blocks;
}

// Ballistic launch velocity from kThrowFrom that meets target, led by its velocity.
Vector3 ThrowVelocity(Vector3 target, Vector3 targetVelocity, Vector3 gravity) {
  // The flight time comes from the ground distance alone, at 15 m/s, to where the target is now.
  // Adding v*t and half of gravity*t*t to the start then gives exactly the aim point, hence the
  // subtracted gravity term. For a still target at (0, 0.2, 2) the distance is 30 m, t is 2 s and,
  // with gravity -9.81, the velocity is (0, 9.11, 15).
  Vector3 flat = target - kThrowFrom;
  flat.y = 0;
  // The lower limit keeps the divisions by t finite for a target right at the thrower. Under 4.5 m
  // the throw is slower than 15 m/s across the ground, and beyond 60 m it is faster.
  const float t = std::clamp(flat.magnitude() / kThrowSpeed, 0.3f, 4.0f);
  const Vector3 aim = target + targetVelocity * t;
  return (aim - kThrowFrom) / t - gravity * (0.5f * t);
}

struct Result {
  std::vector<double> frameMs;
  int hits = 0;
  int platformsReached = 0;  // of the four, by a path from the centre
};

// Whether a path from the centre ends on each platform's top.
template <class FindPath>
int PlatformsReached(FindPath findPath) {
  int reached = 0;
  for (float x : {-15.0f, 15.0f})
    for (float z : {-15.0f, 15.0f}) {
      // Detour may answer with a partial path that ends as near as it could get, so a path that
      // isn't empty proves nothing. One that stops on the floor at y = 0 is at least 1 m from the
      // goal at y = 1 and fails the 0.5 m test.
      const std::vector<Vector3> path = findPath(Vector3{0, 0, 0}, Vector3{x, 1, z});
      reached += !path.empty() && Vector3::Distance(path.back(), {x, 1, z}) < 0.5f;
    }
  return reached;
}

// ---- through the engine -----------------------------------------------------------------------

// Counts each insect a projectile's trigger meets, once.
class HitCounter : public Component {
 public:
  int* hits = nullptr;
  uint32_t enemyLayers = 0;

  void OnTriggerEnter(Collider& other) override {
    // The rigid body is what gets counted: an insect's capsule and its head belong to the same
    // body, so meeting both is one hit. The layer is tested on the collider's own object, which is
    // why the mask must hold both the Enemy and the Head layer.
    Rigidbody* body = other.attachedRigidbody();
    if (!body || !(enemyLayers & (1u << other.gameObject().layer))) return;
    if (_met.insert(body->id().index).second) ++*hits;
  }

 private:
  // Kept per projectile, since each trigger has its own HitCounter: two projectiles that meet the
  // same insect count as two hits.
  std::set<uint32_t> _met;
};

// Walks to the nearest surface point of a random floor point whenever its path is used up.
class Roamer : public Component {
 public:
  NavAgent* agent = nullptr;

  void OnFrame() override {
    // A pending request counts as busy too; otherwise a new destination would replace it each
    // frame until the answer came.
    if (agent->hasPath() || agent->pathPending()) return;
    Random& random = engine().random();
    // The height of 0.5 lies midway between the floor at 0 and the platform tops at 1, so a point
    // over a platform can settle on its top. If no surface is in reach, nothing is set and the
    // next frame draws another point.
    const Vector3 point{random.Range(-kHalfFloor, kHalfFloor), 0.5f, random.Range(-kHalfFloor, kHalfFloor)};
    if (auto hit = engine().Service<Navigation>().SamplePosition(point, kSampleRadius))
      agent->SetDestination(hit->position);
  }
};

// Throws a projectile at a random insect every 0.5 s.
class Thrower : public Component {
 public:
  std::vector<NavAgent*> targets;
  int* hits = nullptr;
  uint32_t enemyLayers = 0;

  void OnPhysicsStep() override {
    // The counter is raised before the test, so the first throw comes on step 25 and not at once.
    if (++_steps % kStepsPerThrow != 0 || targets.empty()) return;
    NavAgent& target = *targets[size_t(engine().random().Range(0, int(targets.size())))];
    GameObject& projectile = scene().CreateObject("Projectile");
    projectile.transform().SetPosition(kThrowFrom);
    projectile.AddComponent<SphereCollider>().radius = kProjectileRadius;
    projectile.AddComponent<MeshRenderer>().primitive = PrimitiveShape::Sphere;
    auto& body = projectile.AddComponent<Rigidbody>();
    body.mass = kProjectileMass;
    // The trigger is a child of the projectile, so it flies along with it and goes when the
    // projectile is destroyed. Its radius of 0.1 m is twice that of the solid sphere.
    GameObject& trigger = scene().CreateObject("Trigger", &projectile.transform());
    auto& sphere = trigger.AddComponent<SphereCollider>();
    sphere.radius = kTriggerRadius;
    sphere.isTrigger = true;
    auto& counter = trigger.AddComponent<HitCounter>();
    counter.hits = hits;
    counter.enemyLayers = enemyLayers;
    // An insect's origin is at its feet; its capsule's centre is one body radius higher.
    const Vector3 aim = target.transform().position() + Vector3{0, kBodyRadius, 0};
    // An impulse is mass times change of velocity, so the wanted velocity is multiplied by the
    // mass the body was given above. The gravity is read from the physics service so that the arc
    // matches the simulation.
    body.AddForce(ThrowVelocity(aim, target.velocity(), engine().Service<Physics>().gravity()) * kProjectileMass,
                  ForceMode::Impulse);
    scene().Destroy(projectile, kProjectileLife);
  }

 private:
  int _steps = 0;
};

// The braces evaluate their parts from left to right, so x is drawn before z and a seed gives the
// same points whatever the compiler.
Vector3 RandomFloorPoint(Random& random) {
  return {random.Range(-kHalfFloor, kHalfFloor), 0, random.Range(-kHalfFloor, kHalfFloor)};
}

// Set-up order matters here: the blocks come first, then the surface over them, then the insects,
// which need that surface to find their starting points. The set-up isn't part of the frame times.
Result RunEngine(const Options& o) {
  Engine engine(o.seed);
  engine.log().SetEcho(false);
  UseDataFolders(engine, {BundledDataFolder()});
  const int enemy = LayerTable::Global().NameToLayer("Enemy"), head = LayerTable::Global().NameToLayer("Head");
  Scene& scene = engine.scene();
  GameObject& level = scene.CreateObject("Level");
  for (const Block& b : LevelBlocks()) {
    GameObject& block = scene.CreateObject("Block", &level.transform());
    block.transform().SetPositionAndRotation(b.center, b.rotation);
    block.AddComponent<BoxCollider>().size = b.size;
    block.AddComponent<MeshRenderer>();
  }
  // The climb of 0.25 m is far less than a platform's height of 1 m, so the ramps are the only way
  // up. RunBare repeats these four numbers in its own bake, and the two must stay equal for the
  // runs to be comparable.
  NavSurface& surface = level.AddComponent<NavSurface>();
  surface.agentRadius = 0.3f;
  surface.agentHeight = 0.5f;
  surface.agentClimb = 0.25f;
  surface.agentSlope = 45;
  Navigation& navigation = engine.Service<Navigation>();
  navigation.Refresh();

  Result result;
  result.platformsReached = PlatformsReached([&](Vector3 a, Vector3 b) { return navigation.FindPath(a, b); });
  Thrower& thrower = scene.CreateObject("Thrower").AddComponent<Thrower>();
  // Points into the local result, which must stay where it is until the last frame has run.
  thrower.hits = &result.hits;
  thrower.enemyLayers = (1u << enemy) | (1u << head);
  while (int(thrower.targets.size()) < o.agents) {
    auto start = navigation.SamplePosition(RandomFloorPoint(engine.random()), kSampleRadius);
    // A point with no surface within reach is drawn again, so the loop ends with exactly o.agents
    // insects.
    if (!start) continue;
    GameObject& insect = scene.CreateObject("Insect");
    insect.layer = enemy;
    insect.transform().SetPosition(start->position);
    insect.AddComponent<Rigidbody>().isKinematic = true;
    auto& capsule = insect.AddComponent<CapsuleCollider>();
    capsule.radius = kBodyRadius;
    // This height includes the round caps: 0.4 + 2 * 0.2 = 0.8 m. Bullet's own capsule in RunBare
    // takes only the 0.4 m between them for the same body.
    capsule.height = kBodyLength + 2 * kBodyRadius;
    capsule.direction = 2;
    capsule.center = {0, kBodyRadius, 0};
    insect.AddComponent<MeshRenderer>().primitive = PrimitiveShape::Capsule;
    GameObject& headObject = scene.CreateObject("Head", &insect.transform());
    headObject.layer = head;
    headObject.transform().SetLocalPosition(kHeadAt);
    headObject.AddComponent<SphereCollider>().radius = kHeadRadius;
    headObject.AddComponent<MeshRenderer>().primitive = PrimitiveShape::Sphere;
    NavAgent& agent = insect.AddComponent<NavAgent>();
    agent.speed = kWalkSpeed;
    agent.radius = kBodyRadius;
    agent.height = 0.5f;
    agent.obstacleAvoidance = o.avoidance;
    insect.AddComponent<Roamer>().agent = &agent;
    thrower.targets.push_back(&agent);
  }

  using Clock = std::chrono::steady_clock;
  result.frameMs.reserve(size_t(o.frames));
  for (int f = 0; f < o.frames; ++f) {
    const auto start = Clock::now();
    engine.Step(kFrame);
    result.frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return result;
}

// ---- the bare libraries ----------------------------------------------------------------------

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }

// The body is held by pointer because the Bullet world keeps its address while the vector of
// insects grows and moves its elements.
struct BareInsect {
  std::unique_ptr<btRigidBody> body;
  std::vector<Vector3> path;
  size_t next = 0;  // corner walked towards
  Vector3 position, velocity;
  float yaw = 0;  // [Units: rad]
};

// The same holds here: elements move when others are added or erased, but the body and the trigger
// stay at the addresses the world knows. Both must be taken out of the world before their element
// goes.
struct BareProjectile {
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCollisionObject> trigger;
  std::set<const btCollisionObject*> met;
  float age = 0;
};

// The world is declared before the shapes, insects and projectiles, so it is destroyed after them.
// That is why everything is removed from it by hand at the end.
Result RunBare(const Options& o) {
  // The navigation mesh, baked and packed as the engine does, queried through Detour alone.
  Engine engine(o.seed);
  engine.log().SetEcho(false);
  Random& random = engine.random();
  std::vector<Vector3> vertices;
  std::vector<uint32_t> indices;
  Scene& scene = engine.scene();
  std::vector<Block> blocks = LevelBlocks();
  for (const Block& b : blocks) {
    GameObject& g = scene.CreateObject("Block");
    g.transform().SetPositionAndRotation(b.center, b.rotation);
    auto& box = g.AddComponent<BoxCollider>();
    box.size = b.size;
    // Appends triangles in world space, so the transform and the size have to be set before this
    // call.
    box.AppendWorldTriangles(vertices, indices);
  }
  // The first four numbers are the agent radius, height, climb and slope that RunEngine sets on
  // its NavSurface.
  const detour::BakedSurface baked = detour::Bake({vertices, indices, {0.3f, 0.5f, 0.25f, 45, kWalkableArea}, {}});
  detour::World nav(engine.log());
  nav.AddSurface(1, baked, {0, 0, 0});
  nav.SetLinks({});
  nav.DropIslands();
  const uint16_t walkable = detour::AreaFlags(kWalkableArea);

  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  broadphase.m_prediction = 1;  // as the engine sets it
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  world.setGravity({0, -9.81f, 0});
  // Bullet then refreshes the bounding boxes of active objects only, which spares the blocks that
  // never move. Whatever is moved by hand must be active or have its box updated explicitly.
  world.setForceUpdateAllAabbs(false);
  // Bullet tests a pair only if each side's mask holds the other's group, so both masks have to
  // agree. Insects meet projectiles and triggers but neither the blocks nor each other, and a
  // trigger meets insects only, not the projectile it surrounds.
  constexpr int kStatic = 1, kInsects = 2, kProjectiles = 4, kTriggers = 8;

  std::vector<std::unique_ptr<btBoxShape>> blockShapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  for (const Block& b : blocks) {
    auto& shape = blockShapes.emplace_back(std::make_unique<btBoxShape>(Bt(b.size * 0.5f)));
    auto& object = statics.emplace_back(std::make_unique<btCollisionObject>());
    object->setCollisionShape(shape.get());
    object->setWorldTransform(btTransform(Bt(b.rotation), Bt(b.center)));
    object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    world.addCollisionObject(object.get(), kStatic, kProjectiles);
  }

  btCapsuleShapeZ capsule(kBodyRadius, kBodyLength);
  btSphereShape headShape(kHeadRadius);
  // Capsule and head form one shape on one collision object, so touching both can't count twice.
  // All insects share it, and it is declared before them so that it outlives their bodies.
  btCompoundShape insectShape;
  insectShape.addChildShape(btTransform(btQuaternion::getIdentity(), {0, kBodyRadius, 0}), &capsule);
  insectShape.addChildShape(btTransform(btQuaternion::getIdentity(), Bt(kHeadAt)), &headShape);
  btSphereShape projectileShape(kProjectileRadius), triggerShape(kTriggerRadius);

  auto findPath = [&](Vector3 from, Vector3 to) { return nav.FindPath(from, to, walkable); };
  Result result;
  result.platformsReached = PlatformsReached(findPath);
  std::vector<BareInsect> insects;
  while (int(insects.size()) < o.agents) {
    auto start = nav.Nearest(RandomFloorPoint(random), kSampleRadius, walkable);
    if (!start) continue;
    BareInsect& insect = insects.emplace_back();
    insect.position = start->position;
    insect.body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &insectShape));
    insect.body->setCollisionFlags(insect.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // This has to come before addRigidBody, which puts a body of zero mass to sleep unless
    // deactivation is disabled. A sleeping insect's bounding box would no longer follow it.
    insect.body->setActivationState(DISABLE_DEACTIVATION);
    insect.body->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(insect.position)));
    world.addRigidBody(insect.body.get(), kInsects, kProjectiles | kTriggers);
  }

  std::vector<BareProjectile> projectiles;
  int steps = 0;
  double accumulator = 0;
  using Clock = std::chrono::steady_clock;
  result.frameMs.reserve(size_t(o.frames));
  for (int f = 0; f < o.frames; ++f) {
    const auto begin = Clock::now();
    accumulator += kFrame;
    // The small slack absorbs rounding. Six frames of 1/60 s make exactly five steps of 0.02 s:
    // the first frame runs none, the next five run one each, and on the sixth the remainder equals
    // the step up to rounding.
    while (accumulator >= kStep - 1e-6) {
      accumulator -= kStep;
      if (++steps % kStepsPerThrow == 0) {
        const BareInsect& target = insects[size_t(random.Range(0, int(insects.size())))];
        BareProjectile& p = projectiles.emplace_back();
        btVector3 inertia;
        projectileShape.calculateLocalInertia(kProjectileMass, inertia);
        p.body = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(kProjectileMass, nullptr, &projectileShape, inertia));
        p.body->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(kThrowFrom)));
        // The gravity given here must equal the one set on the world, or the throws miss.
        p.body->setLinearVelocity(
            Bt(ThrowVelocity(target.position + Vector3{0, kBodyRadius, 0}, target.velocity, {0, -9.81f, 0})));
        world.addRigidBody(p.body.get(), kProjectiles, kStatic | kInsects | kProjectiles);
        p.trigger = std::make_unique<btCollisionObject>();
        p.trigger->setCollisionShape(&triggerShape);
        // No contact response makes it a sensor: contacts are reported but push nothing.
        p.trigger->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
        p.trigger->setWorldTransform(p.body->getWorldTransform());
        world.addCollisionObject(p.trigger.get(), kTriggers, kInsects);
      }
      // The trigger is a separate object that Bullet doesn't move, so it is put on its projectile
      // before each step. Collisions are detected before the bodies are advanced, so both are
      // tested at the same place.
      for (BareProjectile& p : projectiles) {
        p.trigger->setWorldTransform(p.body->getWorldTransform());
        world.updateSingleAabb(p.trigger.get());
      }
      // With zero as the number of substeps, Bullet takes one step of exactly the given length and
      // leaves the time keeping to the accumulator above.
      world.stepSimulation(kStep, 0, kStep);
      for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        for (BareProjectile& p : projectiles) {
          // A manifold lists its two objects in either order, so the trigger is looked for on both
          // sides and the opposite one is the insect.
          const btCollisionObject* other = manifold->getBody0() == p.trigger.get()   ? manifold->getBody1()
                                           : manifold->getBody1() == p.trigger.get() ? manifold->getBody0()
                                                                                     : nullptr;
          if (!other) continue;
          bool touching = false;
          // Bullet also keeps contact points for shapes that are close but still apart, with a
          // positive distance; only zero or less is a touch.
          for (int c = 0; c < manifold->getNumContacts(); ++c)
            touching |= manifold->getContactPoint(c).getDistance() <= 0;
          if (touching && p.met.insert(other).second) ++result.hits;
        }
      }
      for (BareProjectile& p : projectiles) p.age += kStep;
      // The predicate takes both objects out of the world before their owner is erased and frees
      // them. With a life of 5 s and a throw each 0.5 s, about ten projectiles are in flight at a
      // time.
      std::erase_if(projectiles, [&world](BareProjectile& p) {
        if (p.age < kProjectileLife) return false;
        world.removeCollisionObject(p.trigger.get());
        world.removeRigidBody(p.body.get());
        return true;
      });
    }
    // The insects walk their corners at a steady speed and take a new path when done.
    for (BareInsect& insect : insects) {
      if (insect.next >= insect.path.size()) {
        auto target = nav.Nearest(RandomFloorPoint(random) + Vector3{0, 0.5f, 0}, kSampleRadius, walkable);
        insect.path = target ? findPath(insect.position, target->position) : std::vector<Vector3>{};
        // Corner 0 is where the insect already stands. An empty or one-point path leaves next at
        // or past the end, so the insect tries again on the next frame.
        insect.next = 1;
        // The insect stands still for this frame, and a throw at it in the next one must not lead
        // it by its old direction.
        insect.velocity = {};
        continue;
      }
      float step = kWalkSpeed * kFrame;
      // What is left of the frame's 0.033 m is spent past a corner: 0.01 m before one, the insect
      // snaps to it and goes 0.023 m towards the next. Since a gap of zero also takes that branch,
      // the divisions by gap below are never by zero.
      while (step > 0 && insect.next < insect.path.size()) {
        const Vector3 to = insect.path[insect.next] - insect.position;
        const float gap = to.magnitude();
        if (gap <= step) {
          insect.position = insect.path[insect.next++];
          step -= gap;
          continue;
        }
        insect.velocity = to * (kWalkSpeed / gap);
        insect.position = insect.position + to * (step / gap);
        // Zero yaw faces +z, the axis along which the capsule and the head are laid out.
        insect.yaw = std::atan2(to.x, to.z);
        step = 0;
      }
      insect.body->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), insect.yaw), Bt(insect.position)));
    }
    result.frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
  }
  // The world still holds plain pointers to these objects and would reach through them in its
  // destructor, after their owners are gone.
  for (BareProjectile& p : projectiles) {
    world.removeCollisionObject(p.trigger.get());
    world.removeRigidBody(p.body.get());
  }
  for (BareInsect& insect : insects) world.removeRigidBody(insect.body.get());
  for (auto& object : statics) world.removeCollisionObject(object.get());
  return result;
}

// ---- the command -------------------------------------------------------------------------------

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr,
               "bench_stress: %s\n"
               "usage: bench_stress [--agents N] [--frames F] [--avoidance on|off] [--seed S] [--mode engine|bare]\n",
               why);
  std::exit(2);
}

// Accepts the text only if all of it is a number: an empty value fails the first test and "12x"
// the second, as strtol stops at the x. Usage doesn't return, so a returned value is always within
// lo and hi.
long Number(const char* text, long lo, long hi) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (!*text || *end || value < lo || value > hi) Usage("a number is out of range");
  return value;
}

// Reads the arguments in pairs of flag and value. A repeated flag overrides the earlier one.
Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) Usage("a flag lacks its value");
    const char* value = argv[++i];
    if (flag == "--agents")
      o.agents = int(Number(value, 1, 1000));
    else if (flag == "--frames")
      o.frames = int(Number(value, 1, 1000000));
    else if (flag == "--seed")
      o.seed = uint32_t(Number(value, 0, 0xffffffffL));
    else if (flag == "--avoidance" && (std::string_view(value) == "on" || std::string_view(value) == "off"))
      o.avoidance = std::string_view(value) == "on";
    else if (flag == "--mode" && (std::string_view(value) == "engine" || std::string_view(value) == "bare"))
      o.bare = std::string_view(value) == "bare";
    else
      Usage("unknown flag or value");
  }
  return o;
}

// Takes a copy because it sorts, leaving the caller's frame order alone. It picks an existing
// value without interpolating: a share of 0.5 over 3,600 values gives index 1,800. The list must
// not be empty, as size() - 1 would wrap around.
double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  const Result r = o.bare ? RunBare(o) : RunEngine(o);
  double sum = 0;
  for (double ms : r.frameMs) sum += ms;
  // Linux gives ru_maxrss in KiB, hence the division by 1024 below. It is the peak of the whole
  // process, set-up included, and in bare mode it also covers the engine used for the bake.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "{\"agents\":%d,\"frames\":%d,\"mode\":\"%s\",\"avoidance\":%s,\"mean_ms\":%.4f,\"median_ms\":%.4f,"
      "\"p95_ms\":%.4f,\"hits\":%d,\"peak_rss_mib\":%.1f,\"platforms_reached\":%d}\n",
      o.agents, o.frames, o.bare ? "bare" : "engine", o.avoidance ? "true" : "false", sum / double(r.frameMs.size()),
      Percentile(r.frameMs, 0.5), Percentile(r.frameMs, 0.95), r.hits, double(usage.ru_maxrss) / 1024.0,
      r.platformsReached);
  return 0;
}
