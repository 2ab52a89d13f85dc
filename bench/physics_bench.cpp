// One physics step of a busy level: 200 kinematic capsule insects walking circles on a floor
// and 50 dynamic spheres dropped among them, through the adapter and through a bare Bullet
// world holding the same bodies. Each run starts from a fresh world and covers five seconds
// of play (the spheres fall, land, get pushed and come to rest); the figures are per step.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace platform {
namespace {

constexpr int kInsects = 200;
constexpr int kSpheres = 50;
constexpr int kSteps = 250;
constexpr int kRuns = 20;  // per benchmark; the Time column is per step, the CPU column per run
constexpr float kDt = Time::fixedDeltaTime;
constexpr float kInsectRadius = 0.3f, kInsectHeight = 1.6f;  // [Units: m]
constexpr float kSphereRadius = 0.25f;                       // [Units: m]
constexpr float kWalk = 1.5f;                                // radius of an insect's circle [Units: m]
constexpr float kTurn = 1.2f;                                // along the circle [Units: rad/s]

// Insects on a 20 x 10 grid, 3 m apart; spheres above the grid's cells.
Vector3 InsectCentre(int i) {
  return {(i % 20) * 3.0f - 28.5f, kInsectHeight / 2, static_cast<float>(i / 20) * 3.0f - 13.5f};
}
Vector3 SphereStart(int i) {
  return {(i % 10) * 6.0f - 27.0f, 2.0f + (i % 3), static_cast<float>(i / 10) * 6.0f - 12.0f};
}

// Where insect i is after step s, heading along its circle.
void InsectPose(int i, int s, Vector3& position, Quaternion& rotation) {
  float angle = kTurn * kDt * static_cast<float>(s) + static_cast<float>(i);
  position = InsectCentre(i) + Vector3{std::cos(angle), 0, std::sin(angle)} * kWalk;
  rotation = Quaternion::AngleAxis(-angle * 57.29578f, Vector3::up());
}

using Clock = std::chrono::steady_clock;

// Seconds per step of one run through the adapter.
double AdapterRun() {
  Engine engine;
  engine.log().SetEcho(false);
  Scene& scene = engine.scene();
  GameObject& floor = scene.CreateObject("Floor");
  floor.transform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().size = {70, 1, 40};
  std::vector<Transform*> insects;
  for (int i = 0; i < kInsects; ++i) {
    GameObject& insect = scene.CreateObject("Insect");
    Vector3 p;
    Quaternion q;
    InsectPose(i, 0, p, q);
    insect.transform().SetPositionAndRotation(p, q);
    insect.AddComponent<Rigidbody>().isKinematic = true;
    auto& capsule = insect.AddComponent<CapsuleCollider>();
    capsule.radius = kInsectRadius;
    capsule.height = kInsectHeight;
    insects.push_back(&insect.transform());
  }
  for (int i = 0; i < kSpheres; ++i) {
    GameObject& sphere = scene.CreateObject("Sphere");
    sphere.transform().SetPosition(SphereStart(i));
    sphere.AddComponent<SphereCollider>().radius = kSphereRadius;
    sphere.AddComponent<Rigidbody>();
  }
  Physics& physics = engine.Service<Physics>();
  physics.SyncTransforms();

  auto start = Clock::now();
  for (int s = 1; s <= kSteps; ++s) {
    for (int i = 0; i < kInsects; ++i) {
      Vector3 p;
      Quaternion q;
      InsectPose(i, s, p, q);
      insects[static_cast<size_t>(i)]->SetPositionAndRotation(p, q);
    }
    physics.PhysicsStep(kDt);
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / kSteps;
}

// The same bodies made directly in Bullet, with the adapter's settings: kinematic insects
// placed every step, the spheres' poses read back after it.
double BareRun() {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  world.setGravity({0, -9.81f, 0});
  world.setForceUpdateAllAabbs(false);

  btBoxShape floorShape({35, 0.5f, 20});
  btCollisionObject floor;
  floor.setCollisionShape(&floorShape);
  floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, -0.5f, 0}));
  floor.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  // Grouped as Bullet groups its static bodies, so that kinematic insects skip the floor as
  // they do in the adapter.
  world.addCollisionObject(&floor, btBroadphaseProxy::StaticFilter,
                           btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);

  btCapsuleShape insectShape(kInsectRadius, kInsectHeight - 2 * kInsectRadius);
  btSphereShape sphereShape(kSphereRadius);
  std::vector<std::unique_ptr<btRigidBody>> insects, spheres;
  auto toBt = [](Vector3 p, Quaternion q) { return btTransform({q.x, q.y, q.z, q.w}, {p.x, p.y, p.z}); };
  for (int i = 0; i < kInsects; ++i) {
    auto& body = insects.emplace_back(
        std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &insectShape)));
    Vector3 p;
    Quaternion q;
    InsectPose(i, 0, p, q);
    body->setWorldTransform(toBt(p, q));
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(body.get());
  }
  // Angular drag 0.05 per second, as a per-second damping fraction (what the adapter sets).
  float angularDamping = 1.0f - std::pow(1.0f - 0.05f * kDt, 1.0f / kDt);
  for (int i = 0; i < kSpheres; ++i) {
    btVector3 inertia;
    sphereShape.calculateLocalInertia(1, inertia);
    auto& body = spheres.emplace_back(
        std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &sphereShape, inertia)));
    Vector3 p = SphereStart(i);
    body->setWorldTransform(btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z}));
    body->setDamping(0, angularDamping);
    world.addRigidBody(body.get());
  }
  std::vector<btTransform> poses(spheres.size());

  auto start = Clock::now();
  for (int s = 1; s <= kSteps; ++s) {
    for (int i = 0; i < kInsects; ++i) {
      Vector3 p;
      Quaternion q;
      InsectPose(i, s, p, q);
      insects[static_cast<size_t>(i)]->setWorldTransform(toBt(p, q));
    }
    world.stepSimulation(kDt, 0, kDt);
    for (size_t i = 0; i < spheres.size(); ++i)
      if (spheres[i]->isActive()) poses[i] = spheres[i]->getWorldTransform();
    benchmark::DoNotOptimize(poses.data());
  }
  double perStep = std::chrono::duration<double>(Clock::now() - start).count() / kSteps;
  for (auto& body : spheres) world.removeRigidBody(body.get());
  for (auto& body : insects) world.removeRigidBody(body.get());
  world.removeCollisionObject(&floor);
  return perStep;
}

void BM_StepThroughAdapter(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(AdapterRun());
}
BENCHMARK(BM_StepThroughAdapter)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMicrosecond);

void BM_StepBareBullet(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(BareRun());
}
BENCHMARK(BM_StepBareBullet)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMicrosecond);

// Both runs in turn, so that a busy machine slows them alike; the ratio is the adapter's cost.
void BM_AdapterOverBare(benchmark::State& state) {
  double adapter = 0, bare = 0;
  for (auto _ : state) {
    double a = AdapterRun(), b = BareRun();
    adapter += a;
    bare += b;
    state.SetIterationTime(a + b);
  }
  state.counters["adapter_us"] = adapter / static_cast<double>(state.iterations()) * 1e6;
  state.counters["bare_us"] = bare / static_cast<double>(state.iterations()) * 1e6;
  state.counters["ratio"] = adapter / bare;
}
BENCHMARK(BM_AdapterOverBare)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform

BENCHMARK_MAIN();
