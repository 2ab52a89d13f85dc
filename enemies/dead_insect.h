#pragma once
// The corpse an insect leaves: a physics body with a spine that gets a push on death and
// another with every later shot.

#include <memory>

#include "enemies/insect_base.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/physics.h"

class DeadInsect : public InsectBase {
 public:
  float upForce = 750;
  platform::Ref<platform::Rigidbody> spineObj;
  std::shared_ptr<const platform::Sound> thudSound;

  /// Sideways part of a push, in newtons per metre between the corpse and the hit point.
  static constexpr float kHitPull = 220;

  void GetHitted(Hit& hit) override;
  /// The push of the death, from the killing hit's point.
  void DeathAnimation(platform::Vector3 hitPoint);
  /// The push of a later shot.
  void DeadInsectHitted(platform::Vector3 hitPoint);

 private:
  void Push(platform::Vector3 hitPoint);
};
