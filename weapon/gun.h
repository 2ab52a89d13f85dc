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
  int bulletCount = 0;  // bullets after a refill [Limit: >= 1]
  /// Where bullets are created.
  platform::Ref<platform::Transform> shootPoint;
  /// Where spent shells are created.
  platform::Ref<platform::Transform> shellPoint;
  /// The projectile shown in the sling while it is drawn.
  platform::Ref<platform::GameObject> fakeBullet;
  /// What the aim ray can hit; never trigger volumes or the player.
  platform::LayerMask layers = platform::LayerMask::All();
  float defaultFOV = 60;    // lens field of view when not drawing [Units: degrees] [Limit: 1..179]
  float drawingFOV = 70;    // lens field of view while drawing [Units: degrees] [Limit: 1..179]
  float shootingDelay = 1;  // input is ignored this long after a shot [Units: s] [Limit: >= 0]
  platform::Ref<platform::AnimationPlayer> animationPlayer;
  platform::AnimationTransition idle, draw, hold, shakingHold, shoot, reload;
  /// Invoked once per shot.
  platform::EventHook<> onShoot;
  /// The band stretching as a draw begins.
  std::shared_ptr<const platform::Sound> drawSound;
  /// The strained band when the hold starts to tremble.
  std::shared_ptr<const platform::Sound> shakingHoldSound;
  /// With the headshot banner.
  std::shared_ptr<const platform::Sound> headshotSound;
  float defaultHoldingDuration = 0;  // hold progress each hold starts from [Limit: 0..7.2]
  float holdingDuration = 0;         // hold progress, driven by the hold routine [Limit: 0..7.2]
  /// Launch multiplier of the next bullet, set by the hold routine. Starts at the first
  /// window's force, so that a shot released before the first update is still thrown.
  float bulletForce = 0.2f;  // [Limit: 0.2..1]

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
  /// Plays a weapon animation from its start; returns its duration. [Units: s]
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

  /// Length of the aim ray's stand-in target after a miss. [Units: m]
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
};
