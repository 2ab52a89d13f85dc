#pragma once
// The placement of an object in the hierarchy, with its world placement cached.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace platform {

/// How far from the origin, along each axis, data may place and size an object: a float still
/// holds the centimetre there, and the physics its contacts. [Units: m]
inline constexpr float kWorldExtent = 1e5f;

/// Placement of an object; always the first component of its object.
class alignas(64) Transform final : public Component {
 public:
  Vector3 localPosition() const { return _localPosition; }
  Quaternion localRotation() const { return _localRotation; }
  Vector3 localScale() const { return _localScale; }
  Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }
  void SetLocalPosition(Vector3 p);
  void SetLocalRotation(Quaternion q);
  void SetLocalScale(Vector3 s);
  void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

  Vector3 position() const {
    UpdateWorld();
    return _worldPosition;
  }
  Quaternion rotation() const {
    UpdateWorld();
    return _worldRotation;
  }
  /// Product of the local scales up the hierarchy (no skew).
  Vector3 lossyScale() const;
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 right() const { return rotation() * Vector3::right(); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const;
  Matrix4x4 localToWorldMatrix() const;

  /// Moves in world space, or in the object's own axes.
  void Translate(Vector3 delta, bool selfSpace = false);
  /// Turns by Euler angles, about the object's own axes by default.
  void Rotate(Vector3 eulerDegrees, bool selfSpace = true);
  void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());

  Transform* parent() const { return _parent; }
  /// Re-parents; by default the world placement stays as it was.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  std::span<Transform* const> children() const { return _children; }
  int childCount() const { return static_cast<int>(_children.size()); }
  Transform* GetChild(int index) const { return _children.at(index); }
  int GetSiblingIndex() const;
  /// Child by relative path of names, "Arm/Hand"; null when absent.
  Transform* Find(std::string_view path) const;
  Transform& root();
  bool IsChildOf(const Transform& ancestor) const;

  /// Grows whenever the world placement may have changed; adapters compare it.
  uint64_t version() const {
    // Its own changes and its ancestors': moving an object leaves its descendants untouched.
    uint64_t sum = _ownVersion;
    for (const Transform* t = _parent; t; t = t->_parent) sum += t->_ownVersion;
    return sum;
  }
  /// Bumped whenever the placement against the parent, or the parent, changes.
  uint64_t localVersion() const { return _localVersion; }
  /// Bumped whenever the localVersion of a transform anywhere below this one changes.
  uint64_t belowVersion() const { return _belowVersion; }

 private:
  friend class GameObject;
  friend class Scene;
  /// The world placement of it and all below it may have changed.
  void MarkDirty() { ++_ownVersion; }
  /// Its local position or rotation was set.
  void Changed();
  /// The placement against the parent changed: its localVersion and its ancestors' belowVersion move.
  void BumpLocalVersion();
  void UpdateWorld() const {
    if (_parent || _ownVersion != _worldVersion) UpdateWorldFromParent();
  }
  void UpdateWorldFromParent() const;

  // What moving and reading a placement touch comes first, so that it spans few cache lines.
  uint64_t _ownVersion = 0;
  mutable uint64_t _worldVersion = ~uint64_t{0};  // the version the cached world placement is of
  uint64_t _localVersion = 0;
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
  Vector3 _localPosition;
  Quaternion _localRotation;
  mutable Vector3 _worldPosition;
  mutable Quaternion _worldRotation;
  Vector3 _localScale = Vector3::one();
  mutable Vector3 _worldScale = Vector3::one();
  uint64_t _belowVersion = 0;
};

}  // namespace platform
