/*
 * Stores placement relative to the parent and derives world placement when it is asked for.
 * Setters change the local values and mark the transform dirty; UpdateWorldFromParent recomputes
 * from the parent chain once the version has moved on. World setters first convert into the
 * parent's space. SetParent ties this to the scene: it moves the child between lists, keeps
 * versions growing and activates or deactivates the subtree.
 */
#include "platform/transform.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/scene.h"

namespace platform {

namespace {
Vector3 SafeDivide(Vector3 a, Vector3 b) {
  // A zero scale gives 0 instead of infinity: (6, 4, 1) by (2, 0, 1) is (3, 0, 1).
  auto div = [](float x, float y) { return y != 0.0f ? x / y : 0.0f; };
  return {div(a.x, b.x), div(a.y, b.y), div(a.z, b.z)};
}
}  // namespace

void Transform::Changed() {
  // A root whose world placement was up to date keeps it so: world and local are one.
  const bool cached = !_parent && _worldVersion == _ownVersion;
  BumpLocalVersion();
  MarkDirty();
  if (!cached) return;
  // World scale is not copied, so Changed fits position and rotation changes alone; SetLocalScale
  // marks itself dirty without it.
  _worldPosition = _localPosition;
  _worldRotation = _localRotation;
  _worldVersion = _ownVersion;
}

void Transform::BumpLocalVersion() {
  ++_localVersion;
  // Lets an ancestor notice that something below it changed.
  for (Transform* t = _parent; t; t = t->_parent) ++t->_belowVersion;
}

void Transform::UpdateWorldFromParent() const {
  const uint64_t version = this->version();
  if (version == _worldVersion) return;
  if (_parent) {
    _parent->UpdateWorld();
    // A parent at x = 10 with scale 2 and no rotation puts a child at local x = 3 at 10 + 2 * 3 =
    // 16.
    _worldPosition = _parent->_worldPosition +
                     _parent->_worldRotation * Vector3::Scale(_parent->_worldScale, _localPosition);
    _worldRotation = _parent->_worldRotation * _localRotation;
    _worldScale = Vector3::Scale(_parent->_worldScale, _localScale);
  } else {
    _worldPosition = _localPosition;
    _worldRotation = _localRotation;
    _worldScale = _localScale;
  }
  _worldVersion = version;
}

void Transform::SetLocalPosition(Vector3 p) {
  _localPosition = p;
  Changed();
}
void Transform::SetLocalRotation(Quaternion q) {
  _localRotation = q.normalized();
  Changed();
}
void Transform::SetLocalScale(Vector3 s) {
  _localScale = s;
  BumpLocalVersion();
  MarkDirty();
}

Vector3 Transform::lossyScale() const {
  UpdateWorld();
  return _worldScale;
}

void Transform::SetPosition(Vector3 p) { SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p); }

void Transform::SetRotation(Quaternion q) {
  SetLocalRotation(_parent ? Quaternion::Inverse(_parent->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  if (_parent) {
    SetPosition(p);
    SetRotation(q);
    return;
  }
  // One change for the children to hear of, not two.
  _localPosition = p;
  _localRotation = q.normalized();
  Changed();
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  UpdateWorld();
  return _worldPosition + _worldRotation * Vector3::Scale(_worldScale, local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  UpdateWorld();
  // Undoes TransformPoint in reverse order: subtract, unrotate, unscale. With position 10, scale 2
  // and no rotation, 16 becomes (16 - 10) / 2 = 3.
  return SafeDivide(Quaternion::Inverse(_worldRotation) * (world - _worldPosition), _worldScale);
}

Vector3 Transform::InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }

Matrix4x4 Transform::localToWorldMatrix() const {
  UpdateWorld();
  return Matrix4x4::TRS(_worldPosition, _worldRotation, _worldScale);
}

void Transform::Translate(Vector3 delta, bool selfSpace) {
  SetPosition(position() + (selfSpace ? rotation() * delta : delta));
}

void Transform::Rotate(Vector3 eulerDegrees, bool selfSpace) {
  Quaternion turn = Quaternion::Euler(eulerDegrees);
  // Multiplying on the right turns about the transform's own axes, on the left about the world's.
  if (selfSpace)
    SetLocalRotation(_localRotation * turn);
  else
    SetRotation(turn * rotation());
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  Vector3 direction = worldPoint - position();
  // A point at the transform's own position gives no direction, so the rotation stays.
  if (direction.sqrMagnitude() > 0.0f) SetRotation(Quaternion::LookRotation(direction, worldUp));
}

// Counts the transform as its own child, which is how SetParent also refuses a transform as its
// own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->_parent)
    if (t == &ancestor) return true;
  return false;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->_parent) t = t->_parent;
  return *t;
}

int Transform::GetSiblingIndex() const {
  if (!_parent) return 0;
  auto it = std::find(_parent->_children.begin(), _parent->_children.end(), this);
  return static_cast<int>(it - _parent->_children.begin());
}

// Empty parts and "." are skipped, ".." goes up, and an empty path gives this transform. The first
// child with a matching name is taken for good: if two children are named A and just the second
// has a B, "A/B" gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty() && current) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      current = current->_parent;
      continue;
    }
    const Transform* next = nullptr;
    for (Transform* child : current->_children)
      if (child->gameObject().name == part) {
        next = child;
        break;
      }
    current = next;
  }
  return const_cast<Transform*>(current);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  GameObject& self = gameObject();
  if (parent && parent->IsChildOf(*this)) {
    if (self._scene) self._scene->engine().log().Error("cannot parent '" + self.path() + "' under its own descendant");
    return;
  }
  if (parent && parent->gameObject()._scene != self._scene) {
    if (self._scene) self._scene->engine().log().Error("cannot parent '" + self.path() + "' across scenes");
    return;
  }
  if (self._scene) ++self._scene->_structureVersion;
  bool wasActive = self.activeInHierarchy();
  const uint64_t oldVersion = version();
  // World values are read before unlinking, while the old parent still defines them.
  Vector3 worldPosition = position();
  Quaternion worldRotation = rotation();
  Vector3 worldScale = lossyScale();
  if (_parent) {
    BumpLocalVersion();  // the old ancestors lose it
    std::erase(_parent->_children, this);
  }
  _parent = parent;
  if (parent) parent->_children.push_back(this);
  if (worldPositionStays) {
    _localPosition = parent ? parent->InverseTransformPoint(worldPosition) : worldPosition;
    _localRotation = parent ? Quaternion::Inverse(parent->rotation()) * worldRotation : worldRotation;
    _localScale = parent ? SafeDivide(worldScale, parent->lossyScale()) : worldScale;
  }
  BumpLocalVersion();
  // The new ancestors may have moved less than the old: the version must still grow, here and below.
  const uint64_t newVersion = version();
  // Caches compare versions, so one seen before must not come back: going from 9 to 5 adds 5, the
  // gap plus one, while going from 5 to 9 adds 1.
  _ownVersion += newVersion > oldVersion ? 1 : oldVersion - newVersion + 1;
  if (Scene* scene = self._scene; scene && !scene->_copying) {
    bool isActive = self.activeInHierarchy();
    if (isActive && !wasActive) scene->Activate(self);
    if (!isActive && wasActive) scene->Deactivate(self);
  }
}

}  // namespace platform
