// The physics components and the service, over the Bullet world; their data-file registration.

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/bullet/world.h"
#include "platform/registry.h"

namespace platform {

namespace {
btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

bullet::World& WorldOf(const Component& c) { return bullet::WorldOf(c.engine().Service<Physics>()); }

// A value that is not finite would spread through the whole simulation: it is refused.
bool Finite(Vector3 v, const Rigidbody& rb, const char* operation) {
  // One bad component, NaN or infinite, refuses the whole vector.
  if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
  rb.engine().log().Warning("body '" + rb.gameObject().path() + "': " + operation + " needs finite numbers; ignored");
  return false;
}
}  // namespace

// ---- service -------------------------------------------------------------------------------

Physics::Physics(Engine& engine)
    : Subsystem(SubsystemOrder::kPhysics), _world(std::make_unique<bullet::World>(engine)) {}
// Defined here, where world.h gives the full bullet::World that the unique_ptr has to destroy.
Physics::~Physics() = default;

void Physics::PhysicsStep(float step) { _world->Step(step); }
Vector3 Physics::gravity() const { return _world->gravity(); }
void Physics::SetGravity(Vector3 g) { _world->SetGravity(g); }
void Physics::SyncTransforms() { _world->Sync(true); }
PhysicsStats Physics::stats() const { return _world->Stats(); }

bullet::World& bullet::WorldOf(Physics& physics) { return *physics._world; }

RaycastHit Physics::Raycast(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggers triggers) {
  return _world->Raycast(ray, maxDistance, mask, triggers);
}

std::vector<RaycastHit> Physics::SphereCastAll(const Ray& ray, float radius, float maxDistance, LayerMask mask,
                                               QueryTriggers triggers, const Rigidbody* ignore) {
  return _world->SphereCastAll(ray, radius, maxDistance, mask, triggers, ignore);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, LayerMask mask, QueryTriggers triggers) {
  return _world->OverlapSphere(center, radius, mask, triggers);
}

// ---- rigid body ----------------------------------------------------------------------------

void Rigidbody::OnEnable() { WorldOf(*this).AddBody(*this); }

// A body without a record has nothing in the world to remove. The methods below make the same
// test: getters then answer zero or false, and setters do nothing.
void Rigidbody::OnDisable() {
  if (_record.value) WorldOf(*this).RemoveBody(*this);
}

Vector3 Rigidbody::velocity() const {
  return _record.value ? FromBt(_record.value->body->getLinearVelocity()) : Vector3();
}

// A velocity set while the body has no record is dropped, not kept for when it is enabled.
void Rigidbody::SetVelocity(Vector3 v) {
  if (!_record.value || !Finite(v, *this, "SetVelocity")) return;
  _record.value->body->setLinearVelocity(ToBt(v));
  // Bullet does not move a sleeping body, and setting its velocity does not wake it, so it is
  // woken here.
  _record.value->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
  return _record.value ? FromBt(_record.value->body->getAngularVelocity()) : Vector3();
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
  if (!_record.value || !Finite(w, *this, "SetAngularVelocity")) return;
  _record.value->body->setAngularVelocity(ToBt(w));
  _record.value->body->activate(true);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (!_record.value || !Finite(force, *this, "AddForce")) return;
  WorldOf(*this).Refresh(*_record.value);  // an impulse needs the mass as set now
  // A kinematic body follows its transform, so a push has no effect on it and does not wake it
  // either.
  if (_record.value->kinematic) return;
  btRigidBody& body = *_record.value->body;
  // Bullet adds a force up and applies it over the step, while an impulse changes the velocity at
  // once. On a 2 kg body, 10 as a force over a 0.02 s step adds 0.1 m/s; 10 as an impulse adds 5
  // m/s.
  if (mode == ForceMode::Force)
    body.applyCentralForce(ToBt(force));
  else
    body.applyCentralImpulse(ToBt(force));
  body.activate(true);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (!_record.value || !Finite(torque, *this, "AddTorque")) return;
  // Refreshed first, as in AddForce, so that the turn follows the body's settings as they are now.
  WorldOf(*this).Refresh(*_record.value);
  if (_record.value->kinematic) return;
  btRigidBody& body = *_record.value->body;
  if (mode == ForceMode::Force)
    body.applyTorque(ToBt(torque));
  else
    body.applyTorqueImpulse(ToBt(torque));
  body.activate(true);
}

void Rigidbody::WakeUp() {
  if (_record.value) _record.value->body->activate(true);
}

// Only a body Bullet has put to sleep counts; one that merely wants to be deactivated is still
// awake.
bool Rigidbody::IsSleeping() const {
  return _record.value && _record.value->body->getActivationState() == ISLAND_SLEEPING;
}

// ---- colliders -----------------------------------------------------------------------------

Collider::~Collider() = default;

void Collider::OnEnable() { WorldOf(*this).AddCollider(*this); }

void Collider::OnDisable() {
  if (_record.value) WorldOf(*this).RemoveCollider(*this);
}

// A collider just enabled may still be pending, so the pending ones are flushed before its body is
// read. The result is null when the collider has no record or no body, or when the body belongs to
// no Rigidbody.
Rigidbody* Collider::attachedRigidbody() const {
  if (_record.value && _record.value->pending) WorldOf(*this).FlushPending();
  return _record.value && _record.value->body ? _record.value->body->rigidbody : nullptr;
}

// The box in world space, taken at the transform as it is now and not as the last step left it.
Bounds Collider::bounds() const {
  if (_record.value && _record.value->pending) WorldOf(*this).FlushPending();
  // Without a shape the answer is an empty Bounds, which a caller cannot tell from a real one by
  // type.
  if (!_record.value || !_record.value->shape) return {};
  btVector3 min, max;
  const Transform& t = transform();
  // btQuaternion takes x, y, z, w in that order. The collider's centre goes into the pose's
  // origin, so the shape itself is measured around its own centre.
  btTransform pose(btQuaternion(t.rotation().x, t.rotation().y, t.rotation().z, t.rotation().w),
                   ToBt(t.TransformPoint(center)));
  _record.value->shape->getAabb(pose, min, max);
  return Bounds::FromMinMax(FromBt(min), FromBt(max));
}

// The box is in the object's own axes, before its scale and rotation, unlike bounds(). Bounds
// takes a centre and half sizes, hence the 0.5. Triggers give nullopt, as does a mesh without
// vertices or a collider type not handled here.
std::optional<Bounds> Collider::SolidBox() const {
  if (isTrigger) return std::nullopt;
  if (const auto* box = dynamic_cast<const BoxCollider*>(this)) return Bounds{center, box->size * 0.5f};
  if (const auto* sphere = dynamic_cast<const SphereCollider*>(this))
    return Bounds{center, Vector3::one() * sphere->radius};
  if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(this)) {
    Vector3 half = Vector3::one() * capsule->radius;
    // Half the height along the axis, but never less than the radius. Radius 0.5 and height 2
    // along y give half sizes (0.5, 1, 0.5); height 0.6 gives 0.5 all round, a sphere.
    const float along = std::max(capsule->height * 0.5f, capsule->radius);
    (capsule->direction == 0 ? half.x : capsule->direction == 2 ? half.z : half.y) = along;
    return Bounds{center, half};
  }
  const auto* mesh = dynamic_cast<const MeshCollider*>(this);
  if (!mesh || !mesh->mesh || mesh->mesh->vertices.empty()) return std::nullopt;
  // Starts as a point at the first vertex, because starting from an empty box at the origin would
  // stretch the result to include the origin.
  Bounds around{mesh->mesh->vertices.front(), {}};
  for (Vector3 v : mesh->mesh->vertices) around.Encapsulate(v);
  return Bounds{center + around.center, around.extents};
}

// Ignores rotation: the half sizes are laid along the world's axes, so the answer is exact only
// for a box that stands unrotated. Points on the surface count as covered.
bool BoxCollider::CoversUpright(Vector3 point) const {
  const Transform& t = transform();
  const Vector3 half = Vector3::Scale(size, t.lossyScale()) * 0.5f;
  const Vector3 d = point - t.TransformPoint(center);
  // The half sizes go through abs because a negative scale makes them negative: size 2 at scale -1
  // gives -1, which no distance could be below.
  return std::abs(d.x) <= std::abs(half.x) && std::abs(d.y) <= std::abs(half.y) && std::abs(d.z) <= std::abs(half.z);
}

void BoxCollider::AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<uint32_t>& indices) const {
  if (isTrigger) return;
  // Taken before the corners are added, so that several colliders can append to the same arrays.
  // With 10 vertices already there, corner 6 becomes index 16.
  auto base = static_cast<uint32_t>(vertices.size());
  // Corner i has +x when bit 0 is set, +y for bit 1, +z for bit 2.
  for (int i = 0; i < 8; ++i) {
    // Corner 5 is binary 101, so it lies at +x, -y, +z. The offset is applied in the object's own
    // axes, and TransformPoint then takes it to the world.
    Vector3 corner = center +
                     Vector3::Scale(size * 0.5f, {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    vertices.push_back(transform().TransformPoint(corner));
  }
  // Two triangles per face, wound so that cross(b - a, c - a) points out of the box.
  static constexpr std::array<uint32_t, 36> kFaces = {
      0, 4, 6, 0, 6, 2,  // -x
      1, 3, 7, 1, 7, 5,  // +x
      0, 1, 5, 0, 5, 4,  // -y
      2, 6, 7, 2, 7, 3,  // +y
      0, 2, 3, 0, 3, 1,  // -z
      4, 5, 7, 4, 7, 6,  // +z
  };
  for (uint32_t i : kFaces) indices.push_back(base + i);
}

void MeshCollider::AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<uint32_t>& indices) const {
  if (isTrigger || !mesh) return;
  // The indices are signed, so the count is made signed too; otherwise a negative index would be
  // compared as a huge number.
  auto count = static_cast<int>(mesh->vertices.size());
  // All indices are checked before anything is appended, so a refused mesh leaves both arrays as
  // they were.
  for (int i : mesh->triangles)
    if (i < 0 || i >= count) return;  // reported when the collider is enabled
  auto base = static_cast<uint32_t>(vertices.size());
  for (Vector3 v : mesh->vertices) vertices.push_back(transform().TransformPoint(center + v));
  // Written as i + 2 < size because size() - 2 would wrap round for an empty list. One or two
  // indices left over at the end are dropped: 7 indices give two triangles.
  for (size_t i = 0; i + 2 < mesh->triangles.size(); i += 3)
    for (size_t k = 0; k < 3; ++k) indices.push_back(base + static_cast<uint32_t>(mesh->triangles[i + k]));
}

}  // namespace platform

using platform::Above;
using platform::AtLeast;
using platform::BoxCollider;
using platform::CapsuleCollider;
using platform::Collider;
using platform::InRange;
using platform::MeshCollider;
using platform::Rigidbody;
using platform::SphereCollider;

SLING_COMPONENT(Rigidbody) {
  // As an example of drag, a value of 5 takes 5 * 0.02 = 0.1 of the velocity each step, so 10 m/s
  // becomes 9 m/s.
  type.Field("mass", &Rigidbody::mass, {.units = "kg", .limit = Above(0), .meaning = "the body's mass"})
      .Field("drag", &Rigidbody::drag,
             {.units = "1/s", .limit = AtLeast(0), .meaning = "each step the velocity loses drag * 0.02 of itself"})
      .Field("angularDrag", &Rigidbody::angularDrag,
             {.units = "1/s",
              .limit = AtLeast(0),
              .meaning = "each step the angular velocity loses angularDrag * 0.02 of itself"})
      .Field("useGravity", &Rigidbody::useGravity, {.meaning = "gravity pulls the body"})
      .Field("isKinematic", &Rigidbody::isKinematic,
             {.meaning = "moved only by its transform; pushes dynamic bodies but is not pushed"});
}

SLING_COMPONENT(Collider) {
  type.Field("isTrigger", &Collider::isTrigger, {.meaning = "reports what enters and leaves it instead of stopping it"})
      .Field("center", &Collider::center, {.units = "m", .meaning = "the shape's centre, in the object's own axes"});
}

SLING_COMPONENT(BoxCollider) {
  // Base brings in the fields registered for Collider, isTrigger and center, so each shape lists
  // only its own.
  type.Base<Collider>().Field("size", &BoxCollider::size,
                              {.units = "m", .limit = Above(0), .meaning = "the box along the object's own axes"});
}

SLING_COMPONENT(SphereCollider) {
  type.Base<Collider>().Field("radius", &SphereCollider::radius,
                              {.units = "m", .limit = Above(0), .meaning = "the sphere's radius"});
}

SLING_COMPONENT(CapsuleCollider) {
  // height has no limit because a small value still gives a usable shape, as in SolidBox, where
  // the radius is the least half length.
  type.Base<Collider>()
      .Field("radius", &CapsuleCollider::radius,
             {.units = "m", .limit = Above(0), .meaning = "radius of the caps and the part between them"})
      .Field("height", &CapsuleCollider::height,
             {.units = "m", .meaning = "end to end including the caps; up to twice the radius it is a sphere"})
      .Field("direction", &CapsuleCollider::direction,
             {.limit = InRange(0, 2), .meaning = "axis of the object it runs along: 0 x, 1 y, 2 z"});
}

SLING_COMPONENT(MeshCollider) {
  type.Base<Collider>().Field("mesh", &MeshCollider::mesh, {.meaning = "the triangles, in the collider's own space"});
}

SLING_ASSET(CollisionMesh, platform::CollisionMesh) {
  type.Field("vertices", &platform::CollisionMesh::vertices,
             {.units = "m", .meaning = "the vertices the triangles share"})
      .Field("triangles", &platform::CollisionMesh::triangles, {.meaning = "three vertex indices per triangle"})
      .Check([](const platform::CollisionMesh& mesh, platform::DataCheck& check) {
        // An empty string means the indices are in order; otherwise the text is reported against
        // the triangles field. AppendWorldTriangles still checks the range itself before it uses
        // the indices.
        if (std::string why = platform::TriangleIndexProblem(mesh.triangles, mesh.vertices.size()); !why.empty())
          check.Error("triangles", why);
      });
}
