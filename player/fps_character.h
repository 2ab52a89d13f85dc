#pragma once
// The player's character: its walk from station to station, the arrival with the cover pose
// and the camera arm, the breathing sway of the first-person camera, and the per-frame step
// that turns the player's touch into weapon actions while aiming.

#include <vector>

#include "platform/camera.h"
#include "platform/event_hook.h"
#include "platform/scene.h"
#include "platform/tween.h"

class CharacterAnimationController;
class FpsMode;
class Weapon;
class PlayerPathFollower;

class FpsCharacter : public platform::Component {
 public:
  platform::Ref<FpsMode> fpsMode;
  platform::Ref<PlayerPathFollower> playerPathf;
  bool isShakingHold = false;
  bool isOutOfAmmo = false;
  bool isDead = false;
  float holdingDuration = 0;
  float holdingDurationLimit = 5;
  float targetResizeSpeed = 0;
  float breathingAmplitudeGain = 0;
  float heavyBreathingAmplitudeGain = 0;
  float breathingFrequencyGain = 0;
  float heavyFrequencyGain = 0;
  std::vector<platform::Ref<platform::GameObject>> fpsDisableObjects;
  platform::EventHook<> mouseDown;
  platform::EventHook<> onMove;
  platform::EventHook<> onArrivedStation;
  /// False while walking, true after arrival.
  bool isArrived = false;

  void OnFirstFrame() override;
  void OnFrame() override;

  /// Sets off towards the current station when a level starts.
  void StartCharacter();
  /// Walks to the current station.
  void Run();
  /// Leaves the cleared station for the next; isByPassStation when a zone skipped it.
  void GoNextStation(bool isByPassStation);
  /// Shortly before arrival: the station's cover pose and camera arm.
  void ArrivedStationBeforeAnim();
  /// At the station: the walking camera goes, the camera moves to the station's offset.
  void ArrivedStation();
  /// Returns the idle animation's duration (s).
  float OutOfAmmo();
  /// Tweens the sway to the given gains; isReseting brings the amplitude there in 0.1 s.
  void Breathing(float _tempAmplitudeGain, float _tempFrequencyGain, bool isReseting);
  void StartShakingHold();

 private:
  /// Press, hold and release into the weapon's draw and shot; runs every frame.
  void InputStep();
  CharacterAnimationController* cac() const;
  Weapon* gun() const;

  bool _isMouseDown = false;                             // an accepted press is being held
  platform::Ref<platform::VirtualCamera> virtualCamera;  // the first-person camera, whose noise sways
  float _amplitudeGain = 0;                              // asked for by the last Breathing
  float startingIntensity = 0;                           // amplitude when the last Breathing began
  platform::TweenSequence breathingSequence;
};
