#pragma once
// The simulation behind platform/physics.h. Only files of this folder include it.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "platform/bullet/contacts.h"
#include "platform/physics.h"

namespace platform::bullet {

// Broadphase groups: how an object moves, and whether it is a trigger.
enum Group : int {
  kDynamic = 1,
  kKinematic = 2,
  kStatic = 4,
  kTrigger = 8,
  kInert = 16,  // a body without solid colliders: simulated, touches nothing
};

// What a Bullet object's user pointer points at.
enum ProxyKind : int { kColliderProxy = 1, kBodyProxy = 2 };

struct BodyRecord;

struct ColliderRecord {
  Collider* collider = nullptr;
  ObjectId id;
  uint32_t serial = 0;  // order of joining the simulation; pairs and queries sort by it
  bool trigger = false;
  bool isMesh = false;
  bool pending = true;                      // enabled but not yet built
  BodyRecord* body = nullptr;               // null: static
  std::unique_ptr<btCollisionShape> shape;  // null when the collider's data made no shape
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  std::shared_ptr<const CollisionMesh> mesh;  // keeps the triangles Bullet reads alive
  // Own object for static colliders, triggers and meshes; a body's other solids live in the body.
  std::unique_ptr<btCollisionObject> object;
  btTransform local = btTransform::getIdentity();  // in the body's frame, for a body's solids
  uint64_t chainVersion = 0;                       // of the placements between it and its body, when local was taken
  uint64_t syncedVersion = ~uint64_t{0};           // of its transform, for a collider of its own
};

// The fields read at every step come first, within one cache line.
struct alignas(64) BodyRecord {
  Rigidbody* rigidbody = nullptr;
  const Transform* transform = nullptr;  // the rigidbody's, reached without touching it
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  uint64_t syncedVersion = ~uint64_t{0};
  uint64_t belowVersion = 0;  // of its transform, when its solids' placements were last taken
  // Settings as applied to Bullet, to notice changes of the component's fields.
  float mass = 0, drag = -1, angularDrag = -1;
  bool kinematic = false, gravity = false;
  bool inWorld = false;
  bool dirty = true;             // shape or settings must be rebuilt before the next step or query
  bool listedDynamic = false;    // in the world's list of bodies that are not kinematic
  bool listedKinematic = false;  // in its list of those that are
  uint32_t serial = 0;
  int depth = 0;                           // of its transform, so that parents are written back before children
  std::vector<ColliderRecord*> colliders;  // attached, in joining order
  std::vector<ColliderRecord*> solids;     // in the body's shape; compound child order
};

// Bullet's tree of boxes, counting the proxies it has to move within the tree.
class Broadphase : public btDbvtBroadphase {
 public:
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  uint64_t reinsertions = 0;
};

// Bullet's world, saving the motion of kinematic bodies from a list of just them: Bullet's own
// pass visits every object and works out a turn even for a body that only moved. Fast bodies
// are swept without Bullet's speculative contacts.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  std::vector<BodyRecord*> kinematic;

 protected:
  void saveKinematicState(btScalar timeStep) override;
  // A fast body stops where the sweep of its step meets something, and the contact is answered
  // at the next step; the speculative contacts Bullet would add besides cost a second sweep.
  void createPredictiveContacts(btScalar /*timeStep*/) override {}
};

class World {
 public:
  explicit World(Engine& engine);
  ~World();

  void AddBody(Rigidbody& rigidbody);
  void RemoveBody(Rigidbody& rigidbody);
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);

  /// Builds the colliders enabled since the last call, so that fields set right after
  /// adding a collider count.
  void FlushPending();
  /// Applies changed settings and rebuilds a changed shape now.
  void Refresh(BodyRecord& body);
  void Step(float dt);
  void Sync(bool forQuery);
  PhysicsStats Stats() const;
  Vector3 gravity() const;
  void SetGravity(Vector3 g);
  RaycastHit Raycast(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggers triggers);
  std::vector<RaycastHit> SphereCastAll(const Ray& ray, float radius, float maxDistance, LayerMask mask,
                                        QueryTriggers triggers, const Rigidbody* ignore);
  std::vector<Collider*> OverlapSphere(Vector3 center, float radius, LayerMask mask, QueryTriggers triggers);

  /// The collider behind a Bullet object and, for compound bodies, a child index.
  static ColliderRecord* Resolve(const btCollisionObject* object, int childIndex);

 private:
  void Attach(ColliderRecord& record, BodyRecord* body);
  void Detach(ColliderRecord& record);
  void AddStandalone(ColliderRecord& record);
  void RemoveStandalone(ColliderRecord& record);
  /// Wakes the bodies that may rest on a static collider about to move or go.
  void WakeResting(const btCollisionObject& support);
  void Rebuild(BodyRecord& body);
  void ApplySettings(BodyRecord& body);
  void PushBody(BodyRecord& body, bool forQuery);
  void WriteBack();
  BodyRecord* NearestBody(const Collider& collider) const;
  int GroupOf(const ColliderRecord& record) const;

  Engine& _engine;
  btDefaultCollisionConfiguration _configuration;
  btCollisionDispatcher _dispatcher;
  Broadphase _broadphase;
  btSequentialImpulseConstraintSolver _solver;
  std::unique_ptr<btOverlapFilterCallback> _filter;
  DynamicsWorld _world;

  std::vector<std::unique_ptr<BodyRecord>> _bodies;         // joining order
  std::vector<std::unique_ptr<ColliderRecord>> _colliders;  // joining order
  std::vector<ColliderRecord*> _standalone;                 // own Bullet object, follow their transform
  std::vector<ColliderRecord*> _pending;                    // enabled, not built yet; nulls were removed
  Contacts _contacts;
  std::vector<BodyRecord*> _dynamic;  // the bodies not kinematic, so that the write-back visits no others
  std::vector<BodyRecord*> _moving;   // scratch of the write-back
  uint32_t _nextSerial = 1;
  uint64_t _steps = 0;
  bool _aabbsStale = false;  // bodies moved by a step since the broadphase last saw them
};

}  // namespace platform::bullet
