#pragma once
// An insect of a station: roams the station's walkable surfaces between random points with
// pauses and idle animations, or first walks a scripted chain of timed targets; recovers when
// it stops unexpectedly; loses a health point per hit and dies into a corpse, leaving its
// station.

#include <memory>
#include <vector>

#include "base/global_constants.h"
#include "enemies/insect_base.h"
#include "enemies/jump_data.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/navigation.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

class AgentLinkMover;

class Insect : public InsectBase {
 public:
  /// One step of a scripted chain.
  struct InsectTargets {
    platform::Ref<platform::Transform> targetPosition;
    float delay = 0;
  };

  int health = 0;
  platform::Ref<platform::AnimationPlayer> hac;
  GlobalConstants::InsectMovement insectMovement;
  platform::Ref<platform::NavAgent> agent;
  std::shared_ptr<const platform::Template> deadRat;
  bool canChangeSurface = false;
  platform::Ref<platform::NavSurface> navMesh;
  float targetedMovementInitialDelay = 20;
  platform::Vector2 durationBeforeMove{5, 8};
  std::vector<platform::Ref<platform::NavSurface>> blockedNavSurfaces;
  std::vector<InsectTargets> insectTargetsList;
  std::shared_ptr<const platform::Sound> hitSound;
  std::shared_ptr<const platform::Sound> deathSound;

  /// Farthest from a chosen point, in metres, that the point on the mesh may lie.
  static constexpr float kNavMeshSearchRadius = 10;
  /// Still for longer than this many seconds while a move is expected means stuck.
  static constexpr float kStuckTime = 0.5f;

  void OnCreate() override;
  void OnEnable() override;
  void OnAfterFrame() override;

  void GetHitted(Hit& hit) override;
  /// One hit at world point tr; the last health point starts the death.
  void GetHit(platform::Vector3 tr);
  void Death(platform::Vector3 hitPosition);
  /// The point of the insect's body (its colliders' boxes) nearest to a world point. [Units: m]
  platform::Vector3 NearestOnBody(platform::Vector3 point) const;
  /// Schedules a move to a new random point, after a pause when isDelayed.
  void InsectMove(bool isDelayed);
  /// The surface of the current station nearest to the insect, or null.
  platform::NavSurface* GetNavSurface();
  /// Appends a timed move step: wait delay seconds, then head for the mesh near targetPos.
  void MoveSequence(float delay, platform::Vector3 targetPos);
  /// The scripted chain, started after initialDelay seconds.
  platform::Routine TargetedInsectMove(float initialDelay);
  void StopRandomIdle();

  int CurrentHealth() const { return currentHealth; }
  bool IsDeath() const { return isDeath; }
  bool IsJumping() const { return isJumping; }
  bool IsAgentArrived() const { return isAgentArrived; }
  bool IsTargetedMoving() const { return isTargetedMoving; }

 private:
  platform::Routine RandomIdleRoutine();
  void StartIdling();
  platform::Vector3 GetRandomPointInBounds(platform::Bounds bounds);
  void HeadFor(platform::Vector3 targetPos);
  void JumpStart(const JumpData& jumpData);
  void JumpEnd(const JumpData& jumpData);
  void WarnOnce(bool& warned, std::string_view what);

  int currentHealth = 0;
  bool isAgentArrived = false;    // the latest move has been seen to finish
  bool isTargetedMoving = false;  // the scripted chain is under way
  bool isJumping = false;         // crossing a link, and for 0.2 s after
  bool isDeath = false;           // never false again once set
  platform::TweenSequence movementSequence;
  platform::Ref<AgentLinkMover> _agentLinkMover;
  platform::Subscription _jumpStartListener;
  platform::Subscription _jumpEndListener;
  platform::RoutineHandle randomIdleHandle;
  float stuckTimer = 0;  // s
  platform::Vector3 _lastPos;
  bool _warnedNoSurface = false;
  bool _warnedNoIdle = false;
};
