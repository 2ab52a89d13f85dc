#pragma once
// A prop of a level that shots react to: a breakable one shatters into fading shards and
// disappears, a movable or explosive one is pushed.

#include <memory>

#include "enemies/insect_base.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/physics.h"

class InteractableObjects : public InsectBase {
 public:
  enum class ObjectType { Breakable = 0, Moveable = 1, Explosive = 2 };

  /// Direction of the fixed part of a push (movable and explosive props).
  platform::Vector3 hitDirection;
  ObjectType objectType = ObjectType::Breakable;
  /// The body that receives the push.
  platform::Ref<platform::Rigidbody> objectBody;
  float upForce = 750;  // strength of the fixed part of a push [Units: N] [Limit: >= 0]
  /// The shards: a root whose children are the pieces, each with a MeshRenderer and a Rigidbody.
  std::shared_ptr<const platform::Template> glassObj;
  /// Where the shards appear.
  platform::Ref<platform::Transform> glassSpawnObj;
  float minForce = 1.2f;  // least upward impulse of a shard [Units: N s]
  float maxForce = 2.7f;  // most upward impulse of a shard, and bound of its sideways ones [Units: N s]
  /// A movable or explosive prop taking a push.
  std::shared_ptr<const platform::Sound> pushSound;
  /// A breakable prop shattering.
  std::shared_ptr<const platform::Sound> shatterSound;

  /// Sideways part of a push per metre between the prop and the hit point. [Units: N/m]
  static constexpr float kHitPull = 220;

  void GetHitted(Hit& hit) override;
  /// Applies a shot at hitPoint as the prop's kind says.
  void GetHit(platform::Vector3 hitPoint);
  void BreakableObject(platform::Vector3 hitPoint);
  void MoveableObject(platform::Vector3 hitPoint);
  void ExplosiveObject(platform::Vector3 hitPoint);

 private:
  void Push(platform::Vector3 hitPoint);
};
