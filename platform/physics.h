#pragma once
// Rigid bodies, colliders, contacts and queries.
//
// Bodies and colliders are components; the Physics service (engine.Service<Physics>()) owns
// the simulation. A collider belongs to the nearest enabled Rigidbody on its object or above
// it, or is static. Placement follows the transforms both ways: moved transforms are pushed
// into the simulation before each step and before each query, and the poses of moving bodies
// are written back after each step. Contacts found during a step are dispatched after it, to
// the active components of the collider's object and of its body's object, in a fixed order.
//
// Trigger contacts: enter once when a trigger and another collider start to overlap, leave
// once when they stop, or at once when either side is disabled, deactivated or destroyed
// (only the sides that were told the enter are told the leave). At least one side must be on
// a rigid body. Collision contacts: enter once when two solid colliders, one of them on a
// dynamic body, start touching; reported after the step, so velocities already include the
// response.
//
// A dynamic body that moves further than its inner radius in one step is swept along the step
// and stops where it meets a solid collider, so that it cannot pass through a thin one; it is
// told the contact at the next step. A body of several solids, or of one off its centre, is not
// swept.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine.h"
#include "platform/geometry.h"
#include "platform/layers.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class Rigidbody;
class Physics;
namespace bullet {
class Contacts;
class World;
World& WorldOf(Physics& physics);
struct BodyRecord;
struct ColliderRecord;
}  // namespace bullet

enum class ForceMode {
  Force,    ///< acts over the next physics step: dv = force / mass * 0.02 s
  Impulse,  ///< at once: dv = impulse / mass
};

/// Whether queries report trigger colliders.
enum class QueryTriggers { Collide, Ignore };

class Rigidbody final : public Component {
 public:
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  // Changes to the fields above take effect at the next physics step.

  /// m/s, world space; zero while the body is not in the simulation.
  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  /// rad/s, world space.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(Vector3 w);
  /// Newtons (Force) or newton-seconds (Impulse), through the centre of mass.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  /// Newton-metres (Force) or their impulse, world axes.
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  /// No longer asleep: the simulation moves it again.
  void WakeUp();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class bullet::World;
  NotCopied<bullet::BodyRecord*> _record;
};

/// Base of the collider shapes. The shape fields and isTrigger are read when the collider
/// joins the simulation (at the first step or query after it is enabled).
class Collider : public Component, public SolidShape {
 public:
  bool isTrigger = false;
  Vector3 center;

  ~Collider() override = 0;  // only the shapes below are made

  /// The shape's box around center; a mesh's around its vertices. Needs no simulation.
  std::optional<Bounds> SolidBox() const override;

  /// The body it moves with, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  /// World-space box around the collider; empty while it is not in the simulation.
  Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  friend class bullet::World;
  friend class bullet::Contacts;
  NotCopied<bullet::ColliderRecord*> _record;
};

class BoxCollider final : public Collider, public GeometrySource {
 public:
  Vector3 size = Vector3::one();
  void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<uint32_t>& indices) const override;
  /// Whether the box, taken upright (its rotation left out), holds a world point. Needs no
  /// simulation, so that checks of a template can ask it.
  bool CoversUpright(Vector3 point) const;
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;
  int direction = 1;
};

/// Triangles of a mesh collider, in the collider's own space.
struct CollisionMesh {
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
};

/// Static or kinematic only: on a dynamic body it takes no part in the simulation.
class MeshCollider final : public Collider, public GeometrySource {
 public:
  std::shared_ptr<const CollisionMesh> mesh;
  void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<uint32_t>& indices) const override;
};

struct ContactPoint {
  Vector3 point;     // world, midway between the two surfaces
  Vector3 normal;    // unit, out of the other collider towards this one
  float separation;  // m, negative while the surfaces overlap
};

/// A collision contact as told to one side. The pointers are valid during the call.
struct Collision {
  Collider* thisCollider = nullptr;
  /// The collider touched.
  Collider* collider = nullptr;
  /// The other collider's body, or null for a static one.
  Rigidbody* rigidbody = nullptr;
  std::vector<ContactPoint> contacts;

  GameObject& gameObject() const { return collider->gameObject(); }
  Transform& transform() const { return collider->transform(); }
  const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }
};

/// Result of a ray cast. A miss is empty: no collider, point at the origin.
struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;  // m, from the ray's origin
  Ref<Collider> collider;

  explicit operator bool() const { return static_cast<bool>(collider); }
  Transform* transform() const { return collider ? &collider->transform() : nullptr; }
  Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
};

/// Counters of the simulation, for tests and benchmarks.
struct PhysicsStats {
  uint64_t steps = 0;         // since the service started
  int bodies = 0;             // rigid bodies in the simulation
  int awakeBodies = 0;        // of those, dynamic ones not asleep
  int colliders = 0;          // in the simulation, triggers included
  int triggerPairs = 0;       // trigger overlaps now
  int touchingPairs = 0;      // solid pairs in contact now
  uint64_t reinsertions = 0;  // bodies the broadphase had to move in its tree, since the start
};

/// The simulation: stepped by the frame loop, queried by the game.
class Physics final : public Subsystem {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  explicit Physics(Engine& engine);
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  /// One step of the simulation, then the contacts it found.
  void PhysicsStep(float step) override;

  /// m/s^2; (0, -9.81, 0) unless set.
  Vector3 gravity() const;
  void SetGravity(Vector3 g);

  /// Nearest collider the ray meets within maxDistance on the layers of mask.
  RaycastHit Raycast(const Ray& ray, float maxDistance = kInfinity, LayerMask mask = LayerMask::All(),
                     QueryTriggers triggers = QueryTriggers::Collide);
  RaycastHit Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                     LayerMask mask = LayerMask::All(), QueryTriggers triggers = QueryTriggers::Collide) {
    return Raycast(Ray{origin, direction.normalized()}, maxDistance, mask, triggers);
  }
  /// Every collider that a sphere moving from the ray's origin along its direction meets within
  /// maxDistance, nearest first (point and normal of the first touch; distance travelled by the
  /// centre): what a fast, small body would pass through between two steps. A collider that
  /// the sphere already overlaps at its start may come first, at distance 0. The colliders of
  /// ignore (the moving body itself) take no part, which also spares the costly start inside them.
  std::vector<RaycastHit> SphereCastAll(const Ray& ray, float radius, float maxDistance,
                                        LayerMask mask = LayerMask::All(),
                                        QueryTriggers triggers = QueryTriggers::Collide,
                                        const Rigidbody* ignore = nullptr);
  /// Every collider overlapping the sphere, each once, in the order they joined the simulation.
  /// The pointers are valid until the scene changes.
  std::vector<Collider*> OverlapSphere(Vector3 center, float radius, LayerMask mask = LayerMask::All(),
                                       QueryTriggers triggers = QueryTriggers::Collide);

  /// Pushes moved transforms into the simulation now (queries and steps do it by themselves).
  void SyncTransforms();

  PhysicsStats stats() const;

 private:
  friend bullet::World& bullet::WorldOf(Physics& physics);
  std::unique_ptr<bullet::World> _world;
};

}  // namespace platform
