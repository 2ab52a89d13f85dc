#pragma once
// A shot in flight: a physical projectile launched by the gun. It finds its target through
// its trigger volume (the hit it makes goes to the gun), slows down on solid contacts, and
// destroys itself within 5 s.

#include <cstdint>
#include <memory>

#include "enemies/hit.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"

class Gun;

class BulletController : public platform::Component {
 public:
  /// The gun that fired it; set at launch.
  platform::Ref<Gun> gun;
  /// The aim point the shot went for; handed to the gun as the hit position.
  platform::Vector3 target;
  bool isExplosiveLevel = false;
  float shootForce = 0;
  float upwardForce = 0;
  float spread = 0;
  platform::Ref<platform::Rigidbody> bulletRB;
  platform::Ref<platform::GameObject> explosiveBulletParticle;
  /// Launch multiplier, 0.2..1: the gun's bulletForce at launch.
  float holdingDuration = 0;
  std::shared_ptr<const platform::Template> impactEffect;
  std::shared_ptr<const platform::Sound> impactSound;

  /// Aims at hitPoint and launches at once with the gun's current force.
  void SetVariables(platform::Vector3 hitPoint);
  /// Ends the bullet with the hit its target completed, and hands the hit to its gun.
  void TargetHitted(const Hit& hit);

  void OnFirstFrame() override;
  void OnPhysicsStep() override;
  void OnTriggerEnter(platform::Collider& other) override;
  void OnCollisionEnter(const platform::Collision& collision) override;

  /// A hit has been resolved or the bullet has detonated.
  bool isTriggered() const { return _isTriggered; }

 private:
  void PrepareBullet();
  void BulletMovement();
  platform::Routine DestroySelfCountdown(float delay);
  /// The trigger contact's rule, shared by the engine's contacts and the swept test.
  void HandleTriggerContact(platform::Collider& other);
  void DisableTriggers();
  /// The first solid contact on an explosive level: a blast at `at` takes the bullet's place.
  void Detonate(platform::Vector3 at);
  /// The dust and knock of a solid contact at speed.
  void Knock(const platform::Collision& collision);
  /// How far, in metres, the trigger reaches out from the bullet's centre; 0 without one.
  float TriggerReach() const;

  bool _isTriggered = false;
  bool isCollision = false;
  float initialVelocity = 0;  // m/s
  int64_t _lastKnock = -1;    // the frame of the last knock
};
