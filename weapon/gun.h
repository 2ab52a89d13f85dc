#pragma once
// The player's weapon (a sling): ammunition, the aim ray through the crosshair, drawing with
// the zoom, the hold routine that sets the throw force, the shot, and the hits that flying
// bullets report back.

#include <memory>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/event_hook.h"
#include "platform/layers.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

class DeadInsect;
class Insect;
class InteractableObjects;

class Gun : public platform::Component {
 public:
  int bulletCount = 0;
  platform::Ref<platform::Transform> shootPoint;
  platform::Ref<platform::Transform> shellPoint;
  platform::Ref<platform::GameObject> fakeBullet;
  platform::LayerMask layers = platform::LayerMask::All();
  float defaultFOV = 60;
  float drawingFOV = 70;
  float shootingDelay = 1;
  platform::Ref<platform::AnimationPlayer> animationPlayer;
  platform::AnimationTransition idle, draw, hold, shakingHold, shoot, reload;
  platform::EventHook<> onShoot;
  std::shared_ptr<const platform::Sound> drawSound;
  std::shared_ptr<const platform::Sound> shakingHoldSound;
  std::shared_ptr<const platform::Sound> headshotSound;
  /// True from a shot until shootingDelay later; the character ignores press and release then.
  bool isShootingDelay = false;
  float defaultHoldingDuration = 0;
  float holdingDuration = 0;  // hold progress, 0..redLimit, driven by the hold routine
  /// Launch multiplier of the next bullet, 0.2..1, set by the hold routine. Starts at the first
  /// window's force, so that a shot released before the first update is still thrown.
  float bulletForce = 0.2f;

  void OnCreate() override;
  void OnPhysicsStep() override;

  /// Shows the projectile, zooms in, starts the hold routine and shows the crosshair later.
  void Draw();
  void Hold();
  void ShakingHold();
  /// Throws a bullet at the aim point with the current force; nothing without ammunition.
  void Shoot();
  /// Applies a hit that a bullet reported: headshot banner, the target's reaction, and the
  /// failure once the ammunition is gone while aiming.
  void LateShoot(Insect* _enemy, InteractableObjects* _interactableObject, DeadInsect* _deadEnemy,
                 platform::Vector3 _hitPos, bool _isHeadshot);
  void Headshot();
  void Idle();
  void Reload();
  /// Refills the ammunition without the reload animation.
  void ReloadNoAnimation();
  /// Ends the hold routine, restoring the crosshair's resting look.
  void StopHoldingCounter();
  void ChangeCameraFOV(float fov, float duration, bool isDelayed);
  void StopContiniousHaptic();
  /// Plays a weapon animation from its start; returns its duration in seconds.
  float PlayAnimation(const platform::AnimationTransition& animationClip, float fadeDuration,
                      platform::FadeMode fadeMode);
  void SpawnBulletCoil();
  void CreateBulletHole();

  /// Bullets left.
  int currentBulletCount() const { return _currentBulletCount; }
  /// The last aim ray's result.
  const platform::RaycastHit& aimHit() const { return hit; }
  /// Where a shot goes now: the aim ray's hit, or a far point along the ray after a miss.
  platform::Vector3 aimPoint() const { return _aimPoint; }
  bool isHolding() const { return static_cast<bool>(holdingRoutine); }

  /// Length of the aim ray's stand-in target after a miss, in metres.
  static constexpr float kMissDistance = 100;

 private:
  platform::Routine HoldingCounter();
  platform::Routine ContinuousHapticRoutine(bool isDelayed);
  void CastAimRay();

  int _currentBulletCount = 0;
  platform::TweenSequence fovSequence;
  bool _isSpotted = false;
  platform::RoutineHandle _continuousHapticRoutine;
  platform::RaycastHit hit;
  platform::Vector3 _aimPoint;
  platform::RoutineHandle holdingRoutine;
  // Hold window bounds on the progress scale.
  static constexpr float yellowLimit = 1.2f, yellowGreenLimit = 2.2f, greenLimit = 3.2f, waitLimit = 5.2f,
                         redLimit = 7.2f;
};
