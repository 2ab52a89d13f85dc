#pragma once
// The camera and pose modes: the aiming pose (camera forward into first person, the hands and
// sling up into view), the free pose at a station, the walking pose between stations, the
// station's camera placement on arrival and the small dolly of the zoom. Each transition is
// one sequence; a new one kills the running one, callbacks and all.

#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/event_hook.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

class CharacterAnimationController;
class FpsCharacter;
class SceneHub;

class FpsMode : public platform::Component {
 public:
  platform::Ref<platform::Transform> fpsParent;
  platform::Ref<platform::Transform> freeLookParent;
  platform::Ref<platform::VirtualCamera> cco;
  platform::Vector3 fpsCameraOffset;
  float nearClipPlaneInitial = 0.05f;
  float nearClipPlaneTPS = 1.5f;
  /// The aiming pose is on.
  bool _isFpsModOn = false;
  /// The aiming pose is being built: from FpsMod until the model is under fpsParent (0.1 s).
  bool isOffAnim = false;
  platform::EventHook<> onFpsMod;
  platform::EventHook<> onFreeMod;
  platform::EventHook<> OnMoveMod;

  /// Into the aiming pose over 0.4 s.
  void FpsMod();
  /// Out of the aiming pose into the free pose; isReload leaves the character out of ammunition.
  void FreeMod(bool isReload);
  /// The free pose at once, as a level loads.
  void ResetMode();
  /// Into the walking pose for the next station; isEmptyStation when a zone skipped the station.
  void MoveMod(bool isEmptyStation);
  /// Moves the camera to the current station's offset, then invokes arrivedEvent, a hook of
  /// hookOwner, unless hookOwner is gone by then.
  void SetOffSet(const platform::Component& hookOwner, const platform::EventHook<>& arrivedEvent);
  /// The current station's offset at once.
  void SetOffSetNoAnim();
  /// Dollies the aim point after delay seconds over duration seconds: to the character when
  /// isShoot, else 0.3 m back along the view.
  void VertigoEffect(float duration, float delay, bool isShoot);

 private:
  platform::Routine FreeModCor(bool isReload);
  CharacterAnimationController* cac() const;
  platform::Transform* Model() const;
  platform::Transform* FollowPoint() const;
  platform::VirtualCamera* FpsCamera() const;
  FpsCharacter* Character() const;
  void RestoreModel();
  void ShowHiddenObjects(bool show);
  void PlayOld(float fadeDuration);
  void GunIdle();
  platform::Vector3 Offset() const;
  platform::Tween OffsetTo(platform::Vector3 end, float duration);
  platform::Tween NearPlaneTo(float end, float duration);

  platform::AnimationTransition _old;  // the body animation playing when aiming began
  platform::TweenSequence sequence;
  platform::TweenSequence vertigoSequence;
};
