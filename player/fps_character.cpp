/*
 * Carries the character between stations and turns the player's press, hold and release into draw
 * and shot. The frame step passes a row of guards, then handles release, press and the hold's
 * countdown in that order, driving the weapon, the animations and the breathing sway together.
 * GoNextStation prepares the departure, Run starts the walk, and ArrivedStationBeforeAnim and
 * ArrivedStation set pose, camera arm and camera offset at its end. The weapon and the animation
 * controller are looked up through the scene hub at each use, so callers must expect null.
 */
#include "player/fps_character.h"

#include <cmath>

#include "base/data_limits.h"
#include "base/checked.h"
#include "base/game_flow.h"
#include "base/global_variable.h"
#include "base/level_state.h"
#include "base/scene_hub.h"
#include "base/weapon.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "player/camera_controller.h"
#include "player/character_animation_controller.h"
#include "player/fps_mode.h"
#include "player/player_path_follower.h"
#include "ui/ui_manager.h"

using platform::FadeMode;
using platform::Ref;
using platform::VirtualCamera;
using Pose = GlobalConstants::PoseMods;

namespace {
constexpr float kDefaultFade = -1;        // the animation controller's own fade
constexpr float kCoverFade = 0.1f;        // [Units: s]
constexpr float kArmDuration = 0.2f;      // to reach the station's arm length [Units: s]
constexpr float kResetDuration = 0.1f;    // for the sway's amplitude to settle after a shot [Units: s]
constexpr float kFrequencyDuration = 1;   // for the sway's frequency to follow [Units: s]
constexpr float kAmplitudePace = 3;       // the amplitude tween's length per unit of change over the speed
constexpr float kLateShotDelay = 0.33f;   // a release while the aiming pose builds shoots this late [Units: s]
constexpr float kTremblingShare = 1.75f;  // the hold trembles once less than its limit / this is left

SceneHub* Hub(const platform::Component& caller) { return CheckedInstance<SceneHub>(caller); }

}  // namespace

CharacterAnimationController* FpsCharacter::cac() const {
  auto* hub = Hub(*this);
  return hub ? Checked(*this, hub->fpsCac, "GameController.fpsCac") : nullptr;
}

// The weapon is asked for anew on each call, and no member here keeps it.
Weapon* FpsCharacter::gun() const {
  auto* hub = Hub(*this);
  return hub ? Checked(*this, hub->weapon(), "GameController.fpsGun") : nullptr;
}

void FpsCharacter::OnFirstFrame() {
  if (auto* hub = Hub(*this)) virtualCamera = hub->fpsVirtualCamera;
}

void FpsCharacter::OnFrame() { InputStep(); }

void FpsCharacter::InputStep() {
  // Input met by a guard is dropped, not kept for later: the hold timer stands still too.
  if (UIManager::IsPointerOverUIObject(engine())) return;
  GameFlow* manager = GameFlow::Instance(engine());
  if (!manager || manager->gameState != GameFlow::GameStates::Play) return;
  // Input counts only while aiming with ammunition left; the weapon's own shooting delay closes
  // the step as well.
  if (!GlobalVariable::IsFpsAim(engine()) || isOutOfAmmo) return;
  Weapon* weapon = gun();
  if (!weapon || weapon->isShootingDelay) return;

  const platform::Input& input = engine().input();
  FpsMode* mode = fpsMode.get();
  bool isOffAnim = mode && mode->isOffAnim;  // the aiming pose is still being built
  if (input.GetPointerUp()) {
    // Only a release whose press was accepted may shoot. A press dropped by a guard, such as one
    // that began over the interface, leaves the flag false.
    if (_isMouseDown) {
      Breathing(0, breathingFrequencyGain, true);
      if (isOffAnim)
        engine().tweens().Sequence(this).AppendInterval(kLateShotDelay).OnComplete([this] {
          // The weapon is looked up again instead of captured, because the hub's answer may have
          // changed during the delay.
          if (Weapon* late = gun()) late->Shoot();
        });
      else
        weapon->Shoot();
    }
    // The release clears the hold even when it fired nothing, and it ends the step: a frame that
    // reports both a release and a press handles only the release.
    _isMouseDown = false;
    isShakingHold = false;
    return;
  }
  if (input.GetPointerDown()) {
    Breathing(breathingAmplitudeGain, breathingFrequencyGain, false);
    // While the aiming pose is being built, FpsMode's own sequence plays the draw and calls the
    // weapon's Draw, so doing it here too would start both twice.
    if (!isOffAnim) {
      if (auto* animations = cac()) animations->PlayAnimation(animations->draw, kDefaultFade, FadeMode::None);
      weapon->Draw();
    }
    // Each accepted press starts with a full hold; nothing is carried over from the last one.
    holdingDuration = holdingDurationLimit;
    mouseDown.Invoke();
    _isMouseDown = true;
  } else if (!_isMouseDown) {
    // Without an accepted press there is no hold to count down.
    return;
  }

  // The frame of the press gets here as well, so its own frame time is already taken off the hold.
  holdingDuration -= engine().time().deltaTime;
  // With the default limit of 5 s the threshold is 5 / 1.75, about 2.86 s left, so trembling
  // starts after about 2.14 s of holding. The flag lets this happen once per hold.
  if (!isShakingHold && holdingDuration < holdingDurationLimit / kTremblingShare) {
    // The time-out waits for the next frame, so a single long frame trembles before it shoots.
    isShakingHold = true;
    StartShakingHold();
    Breathing(heavyBreathingAmplitudeGain, heavyFrequencyGain, false);
    return;
  }
  // A hold that runs out shoots by itself. Clearing the pressed flag below keeps the later lifting
  // of the finger from firing a second shot.
  if (holdingDuration > 0) return;
  weapon->Shoot();
  Breathing(0, breathingFrequencyGain, true);
  _isMouseDown = false;
  isShakingHold = false;
}

void FpsCharacter::StartCharacter() {
  Run();
  // Breathing sways the camera kept in this member, not the hub's current one, so the member is
  // taken again at each level start.
  if (auto* hub = Hub(*this)) virtualCamera = hub->fpsVirtualCamera;
}

void FpsCharacter::Run() {
  // The pose is set even when the station or the path follower is missing. While it is Move,
  // FpsMode's routine for leaving the aim returns without doing anything.
  GlobalVariable::poseMod(engine()) = Pose::Move;
  if (auto* station = CheckedStation(*this))
    if (auto* follower = Checked(*this, playerPathf, "playerPathf"))
      follower->StartMove(&transform(), Checked(*this, station->pointFps, "pointFps of the current station"));
  // Stays false until ArrivedStation, whatever became of the walk's start.
  isArrived = false;
  if (auto* animations = cac()) animations->PlayAnimation(animations->walk, kDefaultFade, FadeMode::None);
  if (auto* weapon = gun()) weapon->Idle();
}

// Switches on the road camera, refills the weapon, moves the pose mode to walking and then tells
// the listeners, who thus find all of that done. The walk itself is not started here; that is Run.
void FpsCharacter::GoNextStation(bool isByPassStation) {
  if (auto* hub = Hub(*this))
    if (auto* road = Checked(*this, hub->fpsRoadCamera, "GameController.fpsRoadCamera"))
      road->gameObject().SetActive(true);
  if (auto* weapon = gun()) weapon->ReloadNoAnimation();
  if (auto* mode = Checked(*this, fpsMode, "fpsMode")) mode->MoveMod(isByPassStation);
  onMove.Invoke();
}

void FpsCharacter::ArrivedStationBeforeAnim() {
  auto* station = CheckedStation(*this);
  if (!station) return;
  if (auto* animations = cac()) {
    // A station without cover data is logged and keeps the current animation, but the camera arm
    // below still moves.
    if (station->fpsCoverTypeData)
      animations->PlayAnimation(station->fpsCoverTypeData->animation, kCoverFade, FadeMode::None);
    else
      engine().log().Error("FpsCharacter: the current station has no fpsCoverTypeData");
  }
  auto* hub = Hub(*this);
  if (auto* camera = hub ? Checked(*this, hub->fpsVirtualCamera, "GameController.fpsVirtualCamera") : nullptr) {
    // The tween runs on after this call, so its functions hold a reference and test it at each
    // step instead of keeping a bare pointer.
    Ref<VirtualCamera> arm = camera;
    engine().tweens().To([arm] { return arm ? arm->thirdPersonFollow.verticalArmLength : 0.0f; },
                         [arm](float length) {
                           if (arm) arm->thirdPersonFollow.verticalArmLength = length;
                         },
                         station->verticalArmLength, kArmDuration, camera);
  }
}

void FpsCharacter::ArrivedStation() {
  auto* hub = Hub(*this);
  // The road camera goes off before the station is looked up, so that happens even without a
  // current station.
  if (auto* road = hub ? Checked(*this, hub->fpsRoadCamera, "GameController.fpsRoadCamera") : nullptr)
    road->gameObject().SetActive(false);
  isArrived = true;
  GlobalVariable::poseMod(engine()) = Pose::Free;
  auto* station = CheckedStation(*this);
  // An animation stage gets no offset from here, and so onArrivedStation is not raised through
  // this call either.
  if (station && !station->isAnimationStage)
    if (auto* mode = Checked(*this, fpsMode, "fpsMode")) mode->SetOffSet(*this, onArrivedStation);
  if (!hub) return;
  auto* camera = Checked(*this, hub->fpsVirtualCamera, "GameController.fpsVirtualCamera");
  auto* aim = Checked(*this, hub->fpsCC, "GameController.fpsCC");
  // The aim controller receives the camera's forward direction as it is at this call, while the
  // slide to the station's offset has only just been set up.
  if (camera && aim) aim->charForward = camera->transform().forward();
}

float FpsCharacter::OutOfAmmo() {
  auto* animations = cac();
  // Without an animation controller nothing is played and the duration is 0, so a caller that
  // waits for it goes on at once.
  return animations ? animations->OutOfAmmo() : 0;
}

void FpsCharacter::StartShakingHold() {
  if (auto* animations = cac()) animations->PlayAnimation(animations->shakingHold, kDefaultFade, FadeMode::None);
  // The weapon gets its own trembling call, so that it and the body change together.
  if (auto* weapon = gun()) weapon->ShakingHold();
}

// Replaces any sway change still running by a new one that starts from the camera's present gains,
// so an interruption causes no jump. Amplitude and frequency run side by side, each with its own
// duration.
void FpsCharacter::Breathing(float _tempAmplitudeGain, float _tempFrequencyGain, bool isReseting) {
  VirtualCamera* camera = virtualCamera.get();
  if (!camera) {
    engine().log().Error("FpsCharacter: no first-person virtual camera to sway");
    return;
  }
  // This may be a value halfway through an interrupted tween; the duration below is worked out
  // from it, not from the gain asked for last.
  startingIntensity = camera->noise.amplitudeGain;
  _amplitudeGain = _tempAmplitudeGain;
  breathingSequence.Kill();
  auto& tweens = engine().tweens();
  breathingSequence = tweens.Sequence(this);
  Ref<VirtualCamera> sway = camera;
  auto amplitude = [sway] { return sway ? sway->noise.amplitudeGain : 0.0f; };
  auto setAmplitude = [sway](float gain) {
    if (sway) sway->noise.amplitudeGain = gain;
  };
  auto frequency = [sway] { return sway ? sway->noise.frequencyGain : 0.0f; };
  auto setFrequency = [sway](float gain) {
    if (sway) sway->noise.frequencyGain = gain;
  };
  float duration = kResetDuration;
  // The time grows with the size of the change: from 0.5 to 2 at a speed of 3 it is 1.5 / 3 * 3 =
  // 1.5 s. No change gives 0.
  if (!isReseting) {
    // A speed of 0 or below would make the tween endless: the amplitude is taken at once.
    duration = targetResizeSpeed > 0 ? std::abs(startingIntensity - _amplitudeGain) / targetResizeSpeed * kAmplitudePace
                                     : 0;
  }
  // After a shot the amplitude is down in 0.1 s, while the frequency still takes its full second.
  breathingSequence
      .Append(tweens.To(amplitude, setAmplitude, _tempAmplitudeGain, duration, camera).SetEase(platform::Ease::Linear))
      .Join(tweens.To(frequency, setFrequency, _tempFrequencyGain, kFrequencyDuration, camera)
                .SetEase(platform::Ease::Linear));
}

SLING_COMPONENT(FpsCharacter) {
  using F = FpsCharacter;
  type.Field("fpsMode", &F::fpsMode, {.meaning = "the character's pose modes"})
      .Field("playerPathf", &F::playerPathf, {.meaning = "its walk between stations"})
      .Field("isShakingHold", &F::isShakingHold, {.meaning = "the current hold is in its trembling phase"})
      .Field("isOutOfAmmo", &F::isOutOfAmmo,
             {.meaning = "no ammunition: input is ignored until the weapon is refilled"})
      .Field("isDead", &F::isDead, {.meaning = "set by a fatal blast, cleared when a level loads"})
      .Field("holdingDuration", &F::holdingDuration, {.units = "s", .meaning = "hold left"})
      .Field("holdingDurationLimit", &F::holdingDurationLimit,
             {.units = "s", .limit = DurationLimit(), .meaning = "a full hold"})
      .Field("targetResizeSpeed", &F::targetResizeSpeed,
             {.units = "1/s",
              .limit = platform::Above(0),
              .meaning = "how fast the sway's amplitude follows a change: over abs(change) / this * 3 s"})
      .Field("breathingAmplitudeGain", &F::breathingAmplitudeGain,
             {.limit = platform::AtLeast(0), .meaning = "sway amplitude while the weapon is held"})
      .Field("heavyBreathingAmplitudeGain", &F::heavyBreathingAmplitudeGain,
             {.limit = platform::AtLeast(0), .meaning = "sway amplitude in the trembling phase"})
      .Field("breathingFrequencyGain", &F::breathingFrequencyGain,
             {.limit = platform::AtLeast(0), .meaning = "sway frequency while held and after the shot"})
      .Field("heavyFrequencyGain", &F::heavyFrequencyGain,
             {.limit = platform::AtLeast(0), .meaning = "sway frequency in the trembling phase"})
      .Field("fpsDisableObjects", &F::fpsDisableObjects, {.meaning = "hidden while aiming"})
      .Field("mouseDown", &F::mouseDown, {.meaning = "at each accepted press"})
      .Field("onMove", &F::onMove, {.meaning = "when the character leaves a station"})
      .Field("onArrivedStation", &F::onArrivedStation,
             {.meaning = "when the station's camera offset has been reached after arrival"})
      .Check([](const F& character, platform::DataCheck& check) {
        // Without the pose modes neither departure nor arrival would move the camera offset, and
        // onArrivedStation would not be raised.
        if (!character.fpsMode.get()) check.Error("fpsMode", "the character needs its pose modes");
        if (!character.playerPathf.get()) check.Error("playerPathf", "the character needs its walk between stations");
      })
      .Operation("StartCharacter", &F::StartCharacter)
      .Operation("Run", &F::Run)
      .Operation("GoNextStation", &F::GoNextStation, {.invokes = {"onMove"}})
      .Operation("ArrivedStationBeforeAnim", &F::ArrivedStationBeforeAnim)
      .Operation("ArrivedStation", &F::ArrivedStation)
      .Operation("OutOfAmmo", &F::OutOfAmmo)
      .Operation("Breathing", &F::Breathing)
      .Operation("StartShakingHold", &F::StartShakingHold);
}
