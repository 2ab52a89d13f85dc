/*
 * Mirrors the engine's rigidbodies and colliders into a Bullet world, steps it, and answers ray,
 * sweep and overlap queries. New colliders wait in a pending list until a sync builds their
 * shapes; solids then join the shape of their nearest body, while static colliders, triggers and
 * meshes on kinematic bodies get Bullet objects of their own. A step syncs transforms in,
 * simulates, writes the poses of active bodies back and then passes the contacts on; a query syncs
 * first too. Version counters on transforms tell what moved. Bullet holds raw pointers to records
 * and shapes, so objects leave its world before they are freed.
 */
#include "platform/bullet/world.h"

#include <algorithm>
#include <cmath>

namespace platform::bullet {

namespace {

// Share of its half size by which a moving box is widened ahead of its motion. [Units: 1]
constexpr float kBroadphasePrediction = 1;

// Children of a body's compound shape beyond which Bullet keeps a tree of their boxes.
constexpr size_t kCompoundTreeChildren = 8;

// Share of a body's inner radius given to the sphere that sweeps its fast steps: a little less
// than the body, so that where the sweep stops it the body overlaps what it met, and the
// contact is told and answered at the next step. [Units: 1] [Limit: 0.5..1]
constexpr float kSweptSphereShare = 0.8f;

btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Scale is left out, because a Bullet pose holds only rotation and position; MakeShape puts the
// scale into the shape instead.
btTransform BodyPose(const Transform& t) { return btTransform(ToBt(t.rotation()), ToBt(t.position())); }

// Changes whenever a placement between a body's collider and the body's own object changes.
uint64_t ChainVersion(const ColliderRecord& r) {
  // Needs r.body to be set. The body's own placement is not summed, so moving the body as a whole
  // changes nothing here. A collider on the body's own object gives 0; local versions 3 on the
  // collider's object and 2 on one object between give 5.
  uint64_t sum = 0;
  const Transform* body = &r.body->rigidbody->transform();
  for (const Transform* t = &r.collider->transform(); t && t != body; t = t->parent()) sum += t->localVersion();
  return sum;
}

// The origin is the collider's centre taken to the world, not its object's position, since
// Bullet's primitive shapes are centred on their own origin.
btTransform ColliderPose(const Collider& c) {
  const Transform& t = c.transform();
  return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(c.center)));
}

bool IsIdentity(const btTransform& t) {
  // A quaternion and its negative are the same turn, so w may be near 1 or -1. The limits let
  // through an offset below 1e-6 m and a turn below about 0.16 degrees.
  return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(t.getRotation().w()) - 1) < 1e-6f;
}

// Radius of the largest ball around the origin inside a body's own shape; 0 for a compound,
// which Bullet does not sweep.
float InnerRadius(const btCollisionShape& shape) {
  switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: return static_cast<const btSphereShape&>(shape).getRadius();
    case BOX_SHAPE_PROXYTYPE: {
      // The thinnest side decides: half extents of 1, 0.1 and 0.5 give 0.1.
      const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      return half[half.minAxis()];
    }
    case CAPSULE_SHAPE_PROXYTYPE: return static_cast<const btCapsuleShape&>(shape).getRadius();
    default: return 0;
  }
}

// Inertia of a solid ball of 0.5 m, for bodies whose colliders give none.
btVector3 FallbackInertia(float mass) { return btVector3(1, 1, 1) * (0.1f * mass); }

// Per-step velocity factor max(0, 1 - drag * dt) as Bullet's per-second damping fraction.
float Damping(float drag) {
  if (!(drag > 0)) return 0;  // negative or not a number: no drag
  float keep = std::max(1.0f - drag * Time::fixedDeltaTime, 0.0f);
  // Bullet scales velocity by pow(1 - damping, dt), so this root undoes that power over one fixed
  // step. With a drag of 5 and a step of 0.02 s, keep is 0.9 and the damping is 1 - 0.9^50, about
  // 0.995; Bullet's power then gives 0.9 again.
  return 1.0f - std::pow(keep, 1.0f / Time::fixedDeltaTime);
}

// Pairs that can produce a contact we report: never static with static, never two
// colliders of one body, and kinematic solids only meet triggers.
class PairFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    int g0 = p0->m_collisionFilterGroup, g1 = p1->m_collisionFilterGroup;
    // An inert body has no solids to touch with, so its pairs end here, even those with triggers.
    if ((g0 | g1) & kInert) return false;
    if ((g0 & kStatic) && (g1 & kStatic)) return false;
    bool trigger = (g0 | g1) & kTrigger;
    // A solid dynamic object has the dynamic bit without the trigger bit. A kinematic solid (2)
    // against a static solid (4) therefore fails the next test, while the same solid against a
    // static trigger (12) passes it.
    bool dynamicSolid = (g0 & (kDynamic | kTrigger)) == kDynamic || (g1 & (kDynamic | kTrigger)) == kDynamic;
    if (!trigger && !dynamicSolid) return false;
    int owner0 = static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserIndex2();
    int owner1 = static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserIndex2();
    // User index 2 holds the serial of the owning body, or 0 for a static collider. A body and its
    // own triggers carry the same serial and so never pair, while two static colliders' zeros must
    // not count as one owner.
    return owner0 == 0 || owner0 != owner1;
  }
};

std::string PathOf(const Component& c) { return c.gameObject().path(); }

// Puts the body in the list or takes it out, as wanted.
void Relist(std::vector<BodyRecord*>& list, bool& listed, bool wanted, BodyRecord& b) {
  // The flag mirrors membership of the list, so a repeated call neither adds the body twice nor
  // searches the list for nothing.
  if (listed == wanted) return;
  if (wanted)
    list.push_back(&b);
  else
    std::erase(list, &b);
  listed = wanted;
}

float Positive(float value, const Collider& c, const char* what, Log& log) {
  // Not-a-number fails the first test and infinity the second. A scale of 0 on one axis ends here
  // too and becomes a thickness of 1 mm, since the result is used as a half extent or radius.
  if (value > 0 && std::isfinite(value)) return value;
  log.Warning("collider '" + PathOf(c) + "': " + what + " must be positive and finite; using 0.001");
  return 0.001f;
}

// The collider's shape at its transform's current scale; null when its data allows none.
void MakeShape(ColliderRecord& r, Log& log) {
  // Runs once for each collider, from FlushPending, so later changes of size or scale leave the
  // shape as built. Where it returns early the shape stays null, and both AddStandalone and
  // Rebuild pass over such a collider.
  const Collider& c = *r.collider;
  Vector3 s = c.transform().lossyScale();
  s = {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    // Bullet takes half extents: a size of 2 at a scale of 3 gives 3.
    Vector3 half = Vector3::Scale(box->size, s) * 0.5f;
    r.shape = std::make_unique<btBoxShape>(btVector3(Positive(half.x, c, "size", log), Positive(half.y, c, "size", log),
                                                     Positive(half.z, c, "size", log)));
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    // A sphere cannot be stretched along one axis, so the largest scale applies to all: radius 0.5
    // at scale (1, 3, 2) gives 1.5.
    r.shape = std::make_unique<btSphereShape>(Positive(sphere->radius * std::max({s.x, s.y, s.z}), c, "radius", log));
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
    int axis = capsule->direction;
    if (axis < 0 || axis > 2) {
      log.Warning("collider '" + PathOf(c) + "': capsule direction must be 0, 1 or 2; using 1");
      axis = 1;
    }
    // The two axes across the capsule, wrapping around: for axis 1 these are 2 and 0. The wider
    // one sets the radius, as the cross-section stays round.
    float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    float radius = Positive(capsule->radius * across, c, "radius", log);
    // Bullet measures a capsule between the centres of its caps, while height here includes them.
    // Height 2 with radius 0.5 leaves 1; height 0.5 with the same radius would leave -0.5 and is
    // held at 0, which makes a ball.
    float straight = std::max(0.0f, capsule->height * s[axis] - 2 * radius);
    if (axis == 0)
      r.shape = std::make_unique<btCapsuleShapeX>(radius, straight);
    else if (axis == 1)
      r.shape = std::make_unique<btCapsuleShape>(radius, straight);
    else
      r.shape = std::make_unique<btCapsuleShapeZ>(radius, straight);
  } else if (auto* meshCollider = dynamic_cast<const MeshCollider*>(&c)) {
    r.isMesh = true;
    const CollisionMesh* mesh = meshCollider->mesh.get();
    if (!mesh || mesh->triangles.empty()) {
      log.Warning("collider '" + PathOf(c) + "': mesh collider without triangles");
      return;
    }
    int vertexCount = static_cast<int>(mesh->vertices.size());
    // The indices are checked before Bullet gets them, because it reads the arrays through raw
    // pointers and would follow a bad index out of the vertex array.
    if (std::string why = TriangleIndexProblem(mesh->triangles, mesh->vertices.size()); !why.empty()) {
      log.Error("collider '" + PathOf(c) + "': mesh triangles " + why);
      return;
    }
    r.mesh = meshCollider->mesh;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(mesh->triangles.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->triangles.data());
    // Each triangle is three consecutive ints, so the stride steps over a whole triangle, not over
    // one index.
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = vertexCount;
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->vertices.data());
    part.m_vertexStride = sizeof(Vector3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    r.meshData = std::make_unique<btTriangleIndexVertexArray>();
    r.meshData->addIndexedMesh(part, PHY_INTEGER);
    auto shape = std::make_unique<btBvhTriangleMeshShape>(r.meshData.get(), true);
    // Bullet keeps this scale in the mesh interface, which belongs to this record alone. Colliders
    // sharing one CollisionMesh can thus differ in scale, and its vertices stay as they are.
    shape->setLocalScaling(ToBt(s));
    r.shape = std::move(shape);
  }
  static_assert(sizeof(Vector3) == 3 * sizeof(float), "Bullet reads mesh vertices in place");
}

}  // namespace

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
  // Nothing has moved in a step of no length, and the divisions below would fail.
  if (timeStep == 0) return;
  for (BodyRecord* b : kinematic) {
    btRigidBody& body = *b->body;
    if (!b->inWorld || body.getActivationState() == ISLAND_SLEEPING) continue;
    // PushBody leaves the interpolation pose of a kinematic body alone, so it still holds the pose
    // of the last step while the world transform holds the new one. A move of 0.1 m in 0.02 s
    // gives 5 m/s.
    const btTransform& from = body.getInterpolationWorldTransform();
    const btTransform& to = body.getWorldTransform();
    const btVector3 linear = (to.getOrigin() - from.getOrigin()) / timeStep;
    btVector3 angular(0, 0, 0);
    if (!(to.getBasis() == from.getBasis())) {
      btVector3 unused;
      btTransformUtil::calculateVelocity(from, to, timeStep, unused, angular);
    }
    // The solver reads these velocities when a dynamic body touches this one; without them a
    // moving platform would not carry or push anything by its motion.
    body.setLinearVelocity(linear);
    body.setAngularVelocity(angular);
    body.setInterpolationLinearVelocity(linear);
    body.setInterpolationAngularVelocity(angular);
    // The new pose becomes the start for the next step. Without this a body that has stopped would
    // go on reporting its old velocity.
    body.setInterpolationWorldTransform(to);
  }
}

void Broadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher* dispatcher) {
  const btDbvtNode* leaf = static_cast<btDbvtProxy*>(proxy)->leaf;
  // The leaf's box is kept larger than the object's, so a small move stays inside it and the tree
  // is left alone. The count must come before the base call, which may replace the leaf's box.
  if (leaf && !leaf->volume.Contain(btDbvtVolume::FromMM(aabbMin, aabbMax))) ++reinsertions;
  btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

namespace {
// The library's pools hold 4,096 contacts and pair algorithms, some 4 MB written through when a
// world starts, which was a sixth of a one-frame run. A level touches a few hundred at most, and
// past a pool's end the library allocates them one by one.
btDefaultCollisionConstructionInfo Pools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}
}  // namespace

World::World(Engine& engine)
    : _engine(engine),
      _configuration(Pools()),
      _dispatcher(&_configuration),
      _filter(std::make_unique<PairFilter>()),
      _world(&_dispatcher, &_broadphase, &_solver, &_configuration) {
  _world.setGravity(btVector3(0, -9.81f, 0));
  // This takes the place of Bullet's own group and mask test, so the mask of -1 given when objects
  // are added restricts nothing.
  _world.getPairCache()->setOverlapFilterCallback(_filter.get());
  // Static colliders are re-boxed when they move; the rest is re-boxed by the step.
  _world.setForceUpdateAllAabbs(false);
  // Moving boxes grow ahead of their motion by their own half size, so that a body walking a few
  // centimetres a step is moved within the broadphase's tree every few steps, not every step.
  _broadphase.m_prediction = kBroadphasePrediction;
}

World::~World() {
  // The records are declared after _world and so are destroyed before it; their objects must be
  // taken out here while both still exist. Clearing the component's record keeps it from pointing
  // at freed memory.
  for (auto& c : _colliders) {
    if (c->object) _world.removeCollisionObject(c->object.get());
    c->collider->_record.value = nullptr;
  }
  for (auto& b : _bodies) {
    if (b->inWorld) _world.removeRigidBody(b->body.get());
    b->rigidbody->_record.value = nullptr;
  }
}

ColliderRecord* World::Resolve(const btCollisionObject* object, int childIndex) {
  // For an object of its own the index is ignored: on a mesh it names a triangle, not a child.
  if (object->getUserIndex() == kColliderProxy) return static_cast<ColliderRecord*>(object->getUserPointer());
  auto* body = static_cast<BodyRecord*>(object->getUserPointer());
  // A body without a compound uses the shape of its single solid directly, so any index means that
  // one.
  if (!body->compound) return body->solids.empty() ? nullptr : body->solids.front();
  if (childIndex < 0 || childIndex >= static_cast<int>(body->solids.size())) return nullptr;
  // Children were added to the compound in the order of solids, so child 2 is solids[2]. That
  // order must stay the same between rebuilds.
  return body->solids[static_cast<size_t>(childIndex)];
}

// ---- bodies and colliders joining and leaving --------------------------------------------

BodyRecord* World::NearestBody(const Collider& collider) const {
  // The search starts at the collider's own object and climbs. A Rigidbody without a record is
  // passed over, which lets RemoveBody find the next body up once it has cleared the record of the
  // one leaving.
  for (const Transform* t = &collider.transform(); t; t = t->parent())
    if (auto* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->_record.value) return rb->_record.value;
  return nullptr;
}

int World::GroupOf(const ColliderRecord& r) const {
  int motion = !r.body ? kStatic : (r.body->kinematic ? kKinematic : kDynamic);
  // A trigger on a dynamic body is 1 | 8 = 9, on a kinematic one 2 | 8 = 10. PairFilter treats the
  // two alike, so the trigger's group need not change when its body switches.
  return motion | (r.trigger ? kTrigger : 0);
}

// Only the record and an unlisted Bullet body are made here. The record starts dirty, so the next
// Refresh gives it a shape and adds it to the world.
void World::AddBody(Rigidbody& rb) {
  auto record = std::make_unique<BodyRecord>();
  BodyRecord& b = *record;
  b.rigidbody = &rb;
  b.transform = &rb.transform();
  // Bodies and colliders draw from one counter starting at 1, which leaves 0 free to mean "no
  // body" in user index 2.
  b.serial = _nextSerial++;
  for (const Transform* t = rb.transform().parent(); t; t = t->parent()) ++b.depth;
  btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, 1e-7f), nullptr, nullptr,
                                                FallbackInertia(std::max(rb.mass, 1e-7f)));
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(&b);
  b.body->setUserIndex(kBodyProxy);
  b.body->setUserIndex2(static_cast<int>(b.serial));
  b.kinematic = rb.isKinematic;
  // Must be set before the search below, since NearestBody finds a body only through its record.
  rb._record.value = &b;
  _bodies.push_back(std::move(record));
  // Colliders below that had no nearer body move onto this one.
  for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>())
    if (ColliderRecord* r = c->_record.value; r && !r->pending && r->body != &b && NearestBody(*c) == &b) {
      // Detaching first drops an object that carries the old owner's serial and flags, and
      // rebuilds the old body if this collider was part of its shape. Pending colliders are
      // skipped because FlushPending looks up their body later.
      Detach(*r);
      Attach(*r, &b);
    }
}

void World::RemoveBody(Rigidbody& rb) {
  BodyRecord* b = rb._record.value;
  if (!b) return;
  // Cleared first, so that NearestBody below climbs past this body instead of finding it again.
  rb._record.value = nullptr;
  if (b->inWorld) _world.removeRigidBody(b->body.get());
  b->inWorld = false;
  std::vector<ColliderRecord*> colliders;
  colliders.swap(b->colliders);
  b->solids.clear();
  for (ColliderRecord* r : colliders) {
    // The object still carries this body's serial and flags, so it goes, and Attach makes a fresh
    // one where needed. With no body further up, former solids become static colliders.
    if (r->object) RemoveStandalone(*r);
    r->body = nullptr;
    Attach(*r, NearestBody(*r->collider));
  }
  // Both lists hold raw pointers, so the body must leave them before its record is freed.
  Relist(_dynamic, b->listedDynamic, false, *b);
  Relist(_world.kinematic, b->listedKinematic, false, *b);
  std::erase_if(_bodies, [b](auto& p) { return p.get() == b; });
}

void World::AddCollider(Collider& collider) {
  auto record = std::make_unique<ColliderRecord>();
  ColliderRecord& r = *record;
  r.collider = &collider;
  r.id = collider.id();
  r.serial = _nextSerial++;
  collider._record.value = &r;
  // The record lives behind a unique_ptr, so its address holds when the vector grows; the
  // component, Bullet and the other lists all keep raw pointers to it.
  _colliders.push_back(std::move(record));
  _pending.push_back(&r);
}

void World::FlushPending() {
  // Building may log, and a log listener may enable more colliders or remove pending ones
  // (which leaves a null in their place).
  for (size_t i = 0; i < _pending.size(); ++i) {
    ColliderRecord* r = _pending[i];
    if (!r) continue;
    r->pending = false;
    // Set before Attach, which uses the flag to choose between an object of its own and a place in
    // the body's shape.
    r->trigger = r->collider->isTrigger;
    MakeShape(*r, _engine.log());
    Attach(*r, NearestBody(*r->collider));
  }
  _pending.clear();
}

void World::RemoveCollider(Collider& collider) {
  ColliderRecord* r = collider._record.value;
  if (!r) return;
  // The ending events are gathered while the record still exists but dispatched last, so whatever
  // runs on them meets a world that no longer holds this collider.
  std::vector<Contacts::Event> leaves = _contacts.EndPairsOf(*r);
  // A pending collider is only blanked out: erasing it would shift the entries that FlushPending
  // may be walking by index.
  if (r->pending)
    std::replace(_pending.begin(), _pending.end(), r, static_cast<ColliderRecord*>(nullptr));
  else
    Detach(*r);
  collider._record.value = nullptr;
  std::erase_if(_colliders, [r](auto& p) { return p.get() == r; });
  _contacts.Dispatch(leaves);
}

void World::Attach(ColliderRecord& r, BodyRecord* body) {
  r.body = body;
  if (body) {
    body->colliders.push_back(&r);
    // Only marks the body, so many solids joining at once cost a single rebuild at the next
    // Refresh. A trigger is no part of the body's shape and leaves it unmarked.
    if (!r.trigger) body->dirty = true;
  }
  // A solid mesh on a body gets nothing here; Rebuild decides whether it may have an object of its
  // own.
  if (!body || r.trigger) AddStandalone(r);
}

void World::Detach(ColliderRecord& r) {
  // Comes before r.body is cleared, because RemoveStandalone looks at the body to tell whether
  // anything may rest on this collider.
  if (r.object) RemoveStandalone(r);
  BodyRecord* body = r.body;
  r.body = nullptr;
  if (!body) return;
  std::erase(body->colliders, &r);
  // The body's shape holds this collider's shape: rebuild it before that shape goes.
  if (std::find(body->solids.begin(), body->solids.end(), &r) != body->solids.end()) Rebuild(*body);
}

void World::AddStandalone(ColliderRecord& r) {
  if (!r.shape) return;
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(r.shape.get());
  object->setUserPointer(&r);
  object->setUserIndex(kColliderProxy);
  object->setUserIndex2(r.body ? static_cast<int>(r.body->serial) : 0);
  int flags = r.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  object->setCollisionFlags(flags);
  // Bullet skips pairs in which neither side is active. A body's trigger or mesh therefore stays
  // active and still meets sleeping bodies, while a static collider counts as asleep and is not
  // re-boxed at each step.
  object->forceActivationState(r.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  object->setWorldTransform(ColliderPose(*r.collider));
  r.syncedVersion = r.collider->transform().version();
  _world.addCollisionObject(object.get(), GroupOf(r), -1);
  r.object = std::move(object);
  _standalone.push_back(&r);
}

void World::RemoveStandalone(ColliderRecord& r) {
  // The waking needs the object's broadphase box, so it comes before the removal. Without it a
  // sleeping body would stay hanging where its floor had been.
  if (!r.body && !r.trigger) WakeResting(*r.object);
  _world.removeCollisionObject(r.object.get());
  r.object.reset();
  std::erase(_standalone, &r);
}

void World::WakeResting(const btCollisionObject& support) {
  struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
      auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      // The forced form wakes whatever it is called on, so static and kinematic objects are kept
      // out. The test compares boxes only, so a body merely close by may wake as well.
      if (!object->isStaticOrKinematicObject()) object->activate(true);
      return true;
    }
  } waker;
  const btBroadphaseProxy* proxy = support.getBroadphaseHandle();
  if (proxy) _broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, waker);
}

void World::Rebuild(BodyRecord& b) {
  Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  // The group is fixed when a body is added, and the shape is about to change, so the body leaves
  // the world and is added again at the end.
  if (b.inWorld) _world.removeRigidBody(&body);
  b.inWorld = false;
  b.kinematic = rb.isKinematic;
  Relist(_dynamic, b.listedDynamic, !b.kinematic, b);
  Relist(_world.kinematic, b.listedKinematic, b.kinematic, b);
  b.solids.clear();
  for (ColliderRecord* r : b.colliders) {
    if (r->trigger || !r->shape) continue;
    // A mesh keeps an object of its own, so that contacts and rays name the mesh itself
    // (inside a compound, a triangle's index would stand where the child's index belongs).
    if (r->isMesh) {
      if (b.kinematic && !r->object) AddStandalone(*r);
      if (!b.kinematic) {
        if (r->object) RemoveStandalone(*r);
        _engine.log().Warning("collider '" + PathOf(*r->collider) +
                              "': a mesh collider cannot move with a dynamic body; it is left out");
      }
      continue;
    }
    b.solids.push_back(r);
  }
  btTransform pose = BodyPose(rb.transform());
  btTransform toBody = pose.inverse();
  for (ColliderRecord* r : b.solids) {
    // The collider's pose seen from the body: with no rotation, a body at x = 10 and a collider at
    // x = 12 give 2. The chain version is noted with it, so PushBody can tell when this placement
    // is out of date.
    r->local = toBody * ColliderPose(*r->collider);
    r->chainVersion = ChainVersion(*r);
  }
  std::unique_ptr<btCompoundShape> compound;
  // A lone solid that sits exactly on the body needs no compound. This also lets a fast body be
  // swept, as InnerRadius gives 0 for a compound. A body without solids takes the other branch and
  // gets an empty compound.
  if (b.solids.size() == 1 && IsIdentity(b.solids.front()->local)) {
    body.setCollisionShape(b.solids.front()->shape.get());
  } else {
    // A tree over the children's boxes pays off only for many children.
    const bool tree = b.solids.size() > kCompoundTreeChildren;
    compound = std::make_unique<btCompoundShape>(tree, static_cast<int>(b.solids.size()));
    for (ColliderRecord* r : b.solids) compound->addChildShape(r->local, r->shape.get());
    body.setCollisionShape(compound.get());
  }
  // The old compound is freed only now, after the body has been given its new shape. Null here
  // tells Resolve that the body uses its solid's shape directly.
  b.compound = std::move(compound);
  body.setWorldTransform(pose);
  // Both poses are set alike, so that a kinematic body shows no motion from the rebuild itself.
  body.setInterpolationWorldTransform(pose);
  b.syncedVersion = rb.transform().version();
  b.belowVersion = rb.transform().belowVersion();
  // Comes before adding, because Bullet looks at the body's flags and mass when it takes it in.
  ApplySettings(b);
  int group = b.solids.empty() ? kInert : (b.kinematic ? kKinematic : kDynamic);
  _world.addRigidBody(&body, group, -1);
  ApplySettings(b);  // adding resets the gravity of bodies that take the world's
  b.inWorld = true;
  b.dirty = false;
}

void World::ApplySettings(BodyRecord& b) {
  Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  if (!(rb.mass > 0) || !std::isfinite(rb.mass))
    if (b.mass != rb.mass)
      _engine.log().Warning("body '" + PathOf(rb) + "': mass must be positive and finite; using 1e-7 kg");
  // The component's own values are kept, not the corrected ones. Refresh compares against them, so
  // a mass of -1 is not taken for a new change at every sync.
  b.mass = rb.mass;
  b.drag = rb.drag;
  b.angularDrag = rb.angularDrag;
  b.gravity = rb.useGravity;
  int flags = body.getCollisionFlags();
  if (b.kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    // A kinematic body must not fall asleep, or saveKinematicState would pass over it and its
    // motion would be lost. A mass of 0 keeps contacts from pushing it.
    body.forceActivationState(DISABLE_DEACTIVATION);
    body.setMassProps(0, btVector3(0, 0, 0));
  } else {
    body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    // Only the state left from being kinematic is undone; a dynamic body that sleeps is not woken
    // by a change of drag. The forced call is needed because the plain one does not leave
    // DISABLE_DEACTIVATION.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    float mass = rb.mass > 0 && std::isfinite(rb.mass) ? std::max(rb.mass, 1e-7f) : 1e-7f;
    btVector3 inertia(0, 0, 0);
    if (!b.solids.empty()) body.getCollisionShape()->calculateLocalInertia(mass, inertia);
    // Bullet takes an inertia of 0 as one that cannot be turned, so a body without solids gets the
    // ball's values instead.
    if (inertia.isZero()) inertia = FallbackInertia(mass);
    body.setMassProps(mass, inertia);
  }
  // A body that moves further than its inner radius in a step could pass a thin collider between
  // two steps; such steps are swept, and the body stops where the sweep meets something.
  const float inner = b.kinematic || b.solids.empty() ? 0 : InnerRadius(*body.getCollisionShape());
  // A ball of radius 0.5 m is swept once it moves more than 0.5 m in a step, above 25 m/s at 0.02
  // s, with a sphere of 0.4 m. A threshold of 0 switches the sweep off.
  body.setCcdMotionThreshold(inner);
  body.setCcdSweptSphereRadius(inner * kSweptSphereShare);
  body.updateInertiaTensor();
  bool gravity = rb.useGravity && !b.kinematic;
  // The flag keeps Bullet from giving the body the world's gravity when the body is added or the
  // world's gravity changes.
  body.setFlags(gravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(gravity ? _world.getGravity() : btVector3(0, 0, 0));
  body.setDamping(Damping(rb.drag), Damping(rb.angularDrag));
}

// ---- transforms ----------------------------------------------------------------------------

void World::Refresh(BodyRecord& b) {
  const Rigidbody& rb = *b.rigidbody;
  // A switch between kinematic and dynamic changes the group, the lists and the treatment of
  // meshes, so it takes a full rebuild; the other settings can be applied in place.
  if (rb.isKinematic != b.kinematic) b.dirty = true;
  if (b.dirty)
    Rebuild(b);
  else if (rb.mass != b.mass || rb.drag != b.drag || rb.angularDrag != b.angularDrag || rb.useGravity != b.gravity)
    ApplySettings(b);
}

void World::Sync(bool forQuery) {
  // New colliders come first, since they may mark a body dirty, and bodies come before standalone
  // objects, since a rebuild may add or remove some of those.
  FlushPending();
  for (auto& owned : _bodies) {
    Refresh(*owned);
    PushBody(*owned, forQuery);
  }
  for (ColliderRecord* r : _standalone) {
    uint64_t version = r->collider->transform().version();
    if (version == r->syncedVersion) continue;
    // Bodies resting on it where it was, and those it now reaches.
    const bool support = !r->body && !r->trigger;
    if (support) WakeResting(*r->object);
    r->object->setWorldTransform(ColliderPose(*r->collider));
    _world.updateSingleAabb(r->object.get());
    if (support) WakeResting(*r->object);
    r->syncedVersion = version;
  }
  // A step boxes the bodies before it moves them, so afterwards the boxes lag behind. The first
  // query after a step brings them up to date and later ones find the flag cleared.
  if (forQuery && _aabbsStale) {
    _world.updateAabbs();
    _aabbsStale = false;
  }
}

void World::PushBody(BodyRecord& b, bool forQuery) {
  const Transform& t = *b.transform;
  btRigidBody& body = *b.body;
  const uint64_t version = t.version();
  // WriteBack stores the version it causes, so a pose that came from the simulation is not pushed
  // back in; only a move made elsewhere gets past this test.
  if (version != b.syncedVersion) {
    // Written in place: a pose built aside and copied in stalls on reading back what was just stored.
    btTransform& pose = body.getWorldTransform();
    pose.setOrigin(ToBt(t.position()));
    pose.getBasis().setRotation(ToBt(t.rotation()));
    // A kinematic body keeps its previous pose, so that the step sees it move.
    if (!b.kinematic) {
      // A dynamic body moved from outside is placed there, not swept there, so its previous pose
      // is moved along with it, and it is woken to react to its new surroundings.
      body.setInterpolationWorldTransform(pose);
      body.activate(true);
    }
    if (forQuery) _world.updateSingleAabb(&body);
    b.syncedVersion = version;
  }
  // Colliders on child objects move against the body only when a placement below it changes.
  if (!b.compound || t.belowVersion() == b.belowVersion) return;
  b.belowVersion = t.belowVersion();
  bool changed = false;
  btTransform toBody;
  for (size_t i = 0; i < b.solids.size(); ++i) {
    ColliderRecord& r = *b.solids[i];
    const uint64_t chain = ChainVersion(r);
    if (chain == r.chainVersion) continue;
    r.chainVersion = chain;
    // The inverse is worked out for the first child that changed and reused for the others.
    if (!changed) toBody = BodyPose(t).inverse();
    r.local = toBody * ColliderPose(*r.collider);
    // The false puts off recomputing the compound's box, which is done once after the loop.
    b.compound->updateChildTransform(static_cast<int>(i), r.local, false);
    changed = true;
  }
  if (changed) {
    b.compound->recalculateLocalAabb();
    if (forQuery) _world.updateSingleAabb(&body);
  }
}

void World::WriteBack() {
  std::vector<BodyRecord*>& moving = _moving;
  moving.clear();
  for (BodyRecord* b : _dynamic)
    if (b->inWorld && b->body->isActive()) moving.push_back(b);
  // Parents first: writing a parent moves its children.
  std::stable_sort(moving.begin(), moving.end(), [](BodyRecord* a, BodyRecord* b) { return a->depth < b->depth; });
  // Sleeping bodies were left out of the list. A child body comes after its parent, so its own
  // simulated pose is the last one written to it.
  for (BodyRecord* b : moving) {
    const btTransform& pose = b->body->getWorldTransform();
    Transform& t = b->rigidbody->transform();
    t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
    b->syncedVersion = t.version();
  }
}

// ---- the step and its contacts -------------------------------------------------------------

void World::Step(float dt) {
  Sync(false);
  // With no substeps allowed, Bullet advances by exactly dt in one step, and does not save up time
  // or interpolate.
  _world.stepSimulation(dt, 0, dt);
  _aabbsStale = true;
  // Poses are written before the contacts are handled, so code run by a contact sees where the
  // step left the bodies.
  WriteBack();
  ++_steps;
  _contacts.AfterStep(_dispatcher);
}

PhysicsStats World::Stats() const {
  PhysicsStats stats;
  stats.steps = _steps;
  for (const auto& b : _bodies) {
    stats.bodies += b->inWorld;
    // Kinematic bodies are left out, because they are kept from sleeping and would always count as
    // awake.
    stats.awakeBodies += b->inWorld && !b->kinematic && b->body->isActive();
  }
  for (const auto& c : _colliders) stats.colliders += !c->pending;
  stats.triggerPairs = _contacts.triggerPairs();
  stats.touchingPairs = _contacts.touchingPairs();
  stats.reinsertions = _broadphase.reinsertions;
  return stats;
}

// ---- queries -------------------------------------------------------------------------------

namespace {

bool Wanted(const btBroadphaseProxy* proxy, QueryTriggers triggers) {
  int group = proxy->m_collisionFilterGroup;
  if (group & kInert) return false;
  // Solids always pass; a trigger passes only when the query asks for triggers.
  return !(group & kTrigger) || triggers == QueryTriggers::Collide;
}

struct NearestRay : btCollisionWorld::RayResultCallback {
  LayerMask mask;
  QueryTriggers triggers;
  ColliderRecord* hit = nullptr;
  btVector3 normal;

  bool needsCollision(btBroadphaseProxy* proxy) const override { return Wanted(proxy, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRecord* c = World::Resolve(r.m_collisionObject, child);
    // Layers are judged here and not in needsCollision, since the children of one compound may lie
    // on different layers. Returning the old fraction leaves the ray its length, so it goes on
    // past a refused collider.
    if (!c || !mask.Contains(c->collider->gameObject().layer) || r.m_hitFraction > m_closestHitFraction)
      return m_closestHitFraction;
    // Shortening the ray lets Bullet drop whatever lies beyond this hit.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = c;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct AllSweepHits : btCollisionWorld::ConvexResultCallback {
  QueryTriggers triggers;
  const BodyRecord* ignore = nullptr;
  struct Found {
    ColliderRecord* collider;
    float fraction;
    btVector3 point, normal;
  };
  std::vector<Found> found;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!Wanted(proxy, triggers)) return false;
    if (!ignore) return true;
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // A body's triggers and meshes are objects of their own, so their owner is found through the
    // collider's record; this way ignoring a body covers them as well.
    const BodyRecord* owner = object->getUserIndex() == kColliderProxy
                                  ? static_cast<const ColliderRecord*>(object->getUserPointer())->body
                                  : static_cast<const BodyRecord*>(object->getUserPointer());
    return owner != ignore;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    if (ColliderRecord* c = World::Resolve(r.m_hitCollisionObject, child)) {
      btVector3 normal = normalInWorldSpace
                             ? r.m_hitNormalLocal
                             : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      found.push_back({c, r.m_hitFraction, r.m_hitPointLocal, normal});
    }
    return m_closestHitFraction;  // keep sweeping the whole way: every hit is wanted
  }
};

struct Overlaps : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* query = nullptr;
  QueryTriggers triggers;
  std::vector<ColliderRecord*> found;

  bool needsCollision(btBroadphaseProxy* proxy) const override { return Wanted(proxy, triggers); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet also reports points where the shapes are close but still apart; only touching or
    // overlapping ones count.
    if (cp.getDistance() > 0) return 0;
    // Bullet may hand over the pair in either order, so the collider is taken from the side that
    // is not the query sphere.
    bool otherIs1 = w0->getCollisionObject() == query;
    ColliderRecord* c = otherIs1 ? World::Resolve(w1->getCollisionObject(), index1)
                                 : World::Resolve(w0->getCollisionObject(), index0);
    if (c) found.push_back(c);
    return 0;
  }
};

// Long enough for any level, short enough for float precision along the ray.
constexpr float kLongestRay = 100000;  // [Units: m]

}  // namespace

RaycastHit World::Raycast(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggers triggers) {
  RaycastHit result;
  Vector3 direction = ray.direction.normalized();
  // The negated comparisons also turn away not-a-number. Refused rays return before the sync and
  // so cost almost nothing.
  if (!(maxDistance > 0) || !(direction.sqrMagnitude() > 0) || !std::isfinite(ray.origin.sqrMagnitude())) return result;
  Sync(true);
  float length = std::min(maxDistance, kLongestRay);
  btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + direction * length);
  NearestRay callback;
  callback.mask = mask;
  callback.triggers = triggers;
  _world.rayTest(from, to, callback);
  if (!callback.hit) return result;
  float fraction = callback.m_closestHitFraction;
  result.point = FromBt(from.lerp(to, fraction));
  result.normal = FromBt(callback.normal).normalized();
  // The fraction is of the shortened length, not of maxDistance: 0.25 of a 20 m ray is 5 m.
  result.distance = fraction * length;
  result.collider = callback.hit->collider;
  return result;
}

std::vector<RaycastHit> World::SphereCastAll(const Ray& ray, float radius, float maxDistance, LayerMask mask,
                                             QueryTriggers triggers, const Rigidbody* ignore) {
  std::vector<RaycastHit> out;
  Vector3 direction = ray.direction.normalized();
  if (!(maxDistance > 0) || !(radius >= 0) || !std::isfinite(radius) || !(direction.sqrMagnitude() > 0) ||
      !std::isfinite(ray.origin.sqrMagnitude()))
    return out;
  Sync(true);
  float length = std::min(maxDistance, kLongestRay);
  // A radius of 0 is accepted and swept as a sphere of 0.1 mm, so it still has some size.
  btSphereShape shape(std::max(radius, 1e-4f));
  btTransform from(btQuaternion::getIdentity(), ToBt(ray.origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(ray.origin + direction * length));
  AllSweepHits callback;
  callback.triggers = triggers;
  callback.ignore = ignore ? ignore->_record.value : nullptr;
  _world.convexSweepTest(&shape, from, to, callback);
  // With the nearest hits first, the first entry met for a collider is its closest, and the loop
  // below can drop its later ones. Hits at equal distance keep the order Bullet gave them.
  std::stable_sort(callback.found.begin(), callback.found.end(),
                   [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
  for (const auto& f : callback.found) {
    if (!mask.Contains(f.collider->collider->gameObject().layer)) continue;
    bool seen = std::any_of(out.begin(), out.end(),
                            [&](const RaycastHit& h) { return h.collider == f.collider->collider; });
    if (seen) continue;
    RaycastHit hit;
    hit.point = FromBt(f.point);
    hit.normal = FromBt(f.normal).normalized();
    hit.distance = f.fraction * length;
    hit.collider = f.collider->collider;
    out.push_back(hit);
  }
  return out;
}

std::vector<Collider*> World::OverlapSphere(Vector3 center, float radius, LayerMask mask, QueryTriggers triggers) {
  std::vector<Collider*> out;
  if (!(radius >= 0) || !std::isfinite(radius) || !std::isfinite(center.sqrMagnitude())) return out;
  Sync(true);
  btSphereShape shape(std::max(radius, 1e-4f));
  btCollisionObject query;
  query.setCollisionShape(&shape);
  query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  Overlaps callback;
  callback.query = &query;
  callback.triggers = triggers;
  _world.contactTest(&query, callback);
  // One collider may be reported once per contact point. Serials are unique, so sorting by them
  // puts repeats side by side for the unique pass, and makes the result follow joining order
  // instead of Bullet's.
  std::sort(callback.found.begin(), callback.found.end(),
            [](ColliderRecord* a, ColliderRecord* b) { return a->serial < b->serial; });
  callback.found.erase(std::unique(callback.found.begin(), callback.found.end()), callback.found.end());
  for (ColliderRecord* c : callback.found)
    if (mask.Contains(c->collider->gameObject().layer)) out.push_back(c->collider);
  return out;
}

Vector3 World::gravity() const { return FromBt(_world.getGravity()); }

void World::SetGravity(Vector3 g) {
  // Bullet passes the new value only to bodies that are awake. The loop below reaches the sleeping
  // ones too, without waking them, so they fall correctly once something else does.
  _world.setGravity(ToBt(g));
  for (auto& b : _bodies)
    if (b->gravity && !b->kinematic) b->body->setGravity(ToBt(g));
}

}  // namespace platform::bullet
