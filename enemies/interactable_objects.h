#pragma once
// A prop of a level that shots react to: a breakable one shatters into fading shards and
// disappears, a movable or explosive one is pushed. Rats walk round it wherever it stands.

#include <memory>

#include "enemies/insect_base.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/navigation.h"
#include "platform/physics.h"

class InteractableObjects : public InsectBase, public platform::NavCarver {
 public:
  enum class ObjectType { Breakable = 0, Moveable = 1, Explosive = 2 };

  platform::Vector3 hitDirection;
  ObjectType objectType = ObjectType::Breakable;
  platform::Ref<platform::Rigidbody> objectBody;
  float upForce = 750;
  std::shared_ptr<const platform::Template> glassObj;
  platform::Ref<platform::Transform> glassSpawnObj;
  float minForce = 1.2f;
  float maxForce = 2.7f;
  std::shared_ptr<const platform::Sound> pushSound;
  std::shared_ptr<const platform::Sound> shatterSound;

  /// Sideways part of a push, in newtons per metre between the prop and the hit point.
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
