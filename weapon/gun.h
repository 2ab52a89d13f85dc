#pragma once
// The player's weapon (a sling): ammunition, the aim ray through the crosshair, drawing with
// the zoom, the hold routine that sets the throw force, the shot, and each shot's outcome: the
// hits its bullets report, applied after the physics step, and the failure of the level when
// the last shot allowed is thrown.

#include <memory>
#include <vector>

#include "base/weapon.h"
#include "enemies/hit.h"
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

class Gun : public platform::Component, public Weapon {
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
  float defaultHoldingDuration = 0;
  float holdingDuration = 0;  // hold progress, 0..kFullHold, driven by the hold routine
  /// Launch multiplier of the next bullet, 0.2..1, set by the hold routine. Starts at the first
  /// window's force, so that a shot released before the first update is still thrown.
  float bulletForce = 0.2f;

  void OnCreate() override;
  void OnPhysicsStep() override;

  void Draw() override;
  void Hold();
  void ShakingHold() override;
  void Shoot() override;
  /// A bullet's hit on a target, applied after the physics step (or after the frame's steps,
  /// when it came outside one).
  void ReportHit(const Hit& report);
  /// Applies the reported hits in the order they came.
  void ResolveHits();
  /// Applies one hit: the headshot banner, then the target's reaction.
  void LateShoot(Insect* _enemy, InteractableObjects* _interactableObject, DeadInsect* _deadEnemy,
                 platform::Vector3 _hitPos, bool _isHeadshot);
  void Headshot();
  void Idle() override;
  void Reload();
  void ReloadNoAnimation() override;
  void PlayReload(float fadeDuration) override;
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
  /// How much of the shooting delay has gone by: 0 at a shot, 1 once the sling is ready.
  float shootingDelayProgress() const;

  /// Length of the aim ray's stand-in target after a miss, in metres.
  static constexpr float kMissDistance = 100;

 private:
  platform::Routine HoldingCounter();
  platform::Routine ContinuousHapticRoutine(bool isDelayed);
  void CastAimRay();
  /// The one failure rule of the weapon: the shot that leaves it empty fails the level.
  void FailOutOfShots();

  int _currentBulletCount = 0;
  platform::TweenSequence fovSequence;
  bool _isSpotted = false;
  platform::RoutineHandle _continuousHapticRoutine;
  platform::RaycastHit hit;
  platform::Vector3 _aimPoint;
  platform::RoutineHandle holdingRoutine;
  std::vector<Hit> _reportedHits;
  double _shotAt = 0;  // game time of the last shot [Units: s]
};
