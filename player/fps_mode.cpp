/*
 * Moves the first-person view between aiming, free and walking by tweening the camera offset, the
 * near clip plane and the model's place under one of two parents. The transitions share one
 * sequence: each kills what is running and sets out from the offset as it stands. _isFpsModOn
 * records that the aim was entered and decides whether there is anything to leave; isOffAnim marks
 * the aim's first part, during which FpsCharacter holds back its own draw. The animation from
 * before the aim is kept in _old and played again afterwards. The vertigo pull has its own
 * sequence and runs beside the transitions.
 */
#include "player/fps_mode.h"

#include <string>

#include "base/data_limits.h"
#include "base/checked.h"
#include "base/game_flow.h"
#include "base/game_session.h"
#include "base/global_variable.h"
#include "base/level_state.h"
#include "base/names.h"
#include "base/scene_hub.h"
#include "base/weapon.h"
#include "platform/chars.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "player/camera_controller.h"
#include "player/character_animation_controller.h"
#include "player/fps_character.h"

using platform::Ease;
using platform::FadeMode;
using platform::Quaternion;
using platform::Ref;
using platform::Transform;
using platform::Vector3;
using platform::VirtualCamera;
using Pose = GlobalConstants::PoseMods;

namespace {
constexpr float kDefaultFade = -1;  // the animation controller's own fade

// Aiming: the camera first slides to an intermediate depth, then into first person while the
// model rises into view from below and to the right.
constexpr float kAimFirstDepth = 1.25f;          // camera offset [Units: m]
constexpr float kAimDepth = 2.0f;                // camera offset [Units: m]
constexpr float kAimFirstDuration = 0.1f;        // also when the model joins the aiming rig [Units: s]
constexpr float kAimNearDuration = 0.09f;        // [Units: s]
constexpr float kAimRiseDuration = 0.3f;         // [Units: s]
const Vector3 kAimRiseFrom{0.5f, -1.0f, -0.5f};  // from the model's aiming place [Units: m]

// Leaving the aim: the model drops away to the lower right.
const Vector3 kModelDropped{0.35f, -0.7f, -0.35f};  // plus the camera offset's x and y [Units: m]
// The model is gone after 0.13 s, well before the camera has finished its slide; the change of
// parent is tied to the model's tween, not to the end of the sequence.
constexpr float kFreeCameraDuration = 0.33f;        // [Units: s]
constexpr float kFreeModelDuration = 0.13f;         // [Units: s]
constexpr float kNearDuration = 0.1f;               // [Units: s]
constexpr float kFreeWait = 0.3f;                   // before the free pose's hooks [Units: s]

constexpr float kMoveDuration = 0.3f;        // the walking transition [Units: s]
constexpr float kMoveShowDelay = 0.1f;       // until the hidden objects come back [Units: s]
constexpr float kMoveModelDuration = 0.04f;  // [Units: s]

constexpr float kOffsetDuration = 0.2f;  // to the station's camera offset [Units: s]
constexpr float kVertigoPull = 0.3f;     // back along the view [Units: m]

SceneHub* Hub(const platform::Component& caller) { return CheckedInstance<SceneHub>(caller); }

}  // namespace

CharacterAnimationController* FpsMode::cac() const {
  auto* hub = Hub(*this);
  return hub ? Checked(*this, hub->fpsCac, "GameController.fpsCac") : nullptr;
}

// The model is the object that carries the animation player, reached through the hub and the
// animation controller; a gap in that chain gives null.
Transform* FpsMode::Model() const {
  auto* animations = cac();
  auto* player = animations
                     ? Checked(*this, animations->animationPlayer, "CharacterAnimationController.animationPlayer")
                     : nullptr;
  return player ? &player->transform() : nullptr;
}

Transform* FpsMode::FollowPoint() const {
  auto* hub = Hub(*this);
  auto* aim = hub ? Checked(*this, hub->fpsCC, "GameController.fpsCC") : nullptr;
  return aim ? Checked(*this, aim->followObject, "CameraController.followObject") : nullptr;
}

VirtualCamera* FpsMode::FpsCamera() const {
  auto* hub = Hub(*this);
  return hub ? Checked(*this, hub->fpsVirtualCamera, "GameController.fpsVirtualCamera") : nullptr;
}

FpsCharacter* FpsMode::Character() const {
  auto* hub = Hub(*this);
  return hub ? Checked(*this, hub->fpsCharacter, "GameController.fpsCharacter") : nullptr;
}

// Puts the model back under its ordinary parent in the rest pose. Position and rotation are
// cleared because the transitions leave them displaced; a repeated call changes nothing more.
void FpsMode::RestoreModel() {
  Transform* model = Model();
  if (!model) return;
  model->SetParent(Checked(*this, freeLookParent, "freeLookParent"), false);
  model->SetLocalPosition(Vector3::zero());
  model->SetLocalRotation(Quaternion::identity());
}

void FpsMode::ShowHiddenObjects(bool show) {
  if (FpsCharacter* character = Character())
    for (auto& object : character->fpsDisableObjects)
      if (auto* hidden = object.get()) hidden->SetActive(show);
}

// Plays what FpsMod stored in _old, so it relies on an aim having been entered before. A fade of 0
// switches at once.
void FpsMode::PlayOld(float fadeDuration) {
  if (auto* animations = cac()) animations->PlayAnimation(_old, fadeDuration, FadeMode::None);
}

void FpsMode::GunIdle() {
  auto* hub = Hub(*this);
  if (auto* gun = hub ? Checked(*this, hub->weapon(), "GameController.fpsGun") : nullptr) gun->Idle();
}

Vector3 FpsMode::Offset() const {
  VirtualCamera* camera = cco.get();
  // The transitions carry x and y of this value into their targets, which keeps the station's
  // sideways and upward shift while only the depth changes.
  return camera ? camera->cameraOffset.offset : Vector3::zero();
}

platform::Tween FpsMode::OffsetTo(Vector3 end, float duration) {
  // The reference is captured, not the pointer, as the tween outlives the call; once the camera is
  // gone it reads zero and writes nothing.
  Ref<VirtualCamera> camera = Checked(*this, cco, "cco");
  return engine().tweens().To([camera] { return camera ? camera->cameraOffset.offset : Vector3::zero(); },
                              [camera](Vector3 offset) {
                                if (camera) camera->cameraOffset.offset = offset;
                              },
                              end, duration, this);
}

platform::Tween FpsMode::NearPlaneTo(float end, float duration) {
  // The lens belongs to the hub's camera, whereas OffsetTo moves the one assigned to cco; both
  // must be set for a complete transition.
  Ref<VirtualCamera> camera = FpsCamera();
  return engine().tweens().To([camera] { return camera ? camera->lens.nearClipPlane : 0.0f; },
                              [camera](float near) {
                                if (camera) camera->lens.nearClipPlane = near;
                              },
                              end, duration, this);
}

// Enters the aim in two steps: 0.1 s of camera slide, then 0.3 s in which the model rises while
// the camera goes on to its final depth. onFpsMod is thus raised about 0.4 s after the call.
void FpsMode::FpsMod() {
  GlobalVariable::poseMod(engine()) = Pose::Aim;
  _isFpsModOn = true;
  isOffAnim = true;
  // A transition killed halfway may have left the model in the aiming rig or displaced, so it is
  // put back before the new one begins.
  RestoreModel();
  // Must be read before the callback below plays the draw, which would become the current clip
  // itself.
  if (auto* animations = cac()) _old = animations->currentClip;
  const Vector3 o = Offset();
  auto& tweens = engine().tweens();
  sequence.Kill();
  sequence = tweens.Sequence(this);
  // From an offset of (0.4, 0.1, 0) the camera goes to (0.4, 0.1, 1.25) here and to (0.4, 0.1, 2)
  // in the second step.
  sequence.Append(OffsetTo({o.x, o.y, kAimFirstDepth}, kAimFirstDuration))
      .Join(NearPlaneTo(nearClipPlaneInitial, kAimNearDuration))
      .AppendCallback([this] {
        // From here on a press makes FpsCharacter draw by itself, and a release shoots without the
        // late-shot delay.
        isOffAnim = false;
        Transform* model = Model();
        if (model) {
          // The parent is changed first, because the rotation and position set afterwards are
          // local to it.
          model->SetParent(Checked(*this, fpsParent, "fpsParent"), false);
          model->SetLocalRotation(Quaternion::identity());
        }
        if (auto* animations = cac()) animations->PlayAnimation(animations->draw, kDefaultFade, FadeMode::None);
        auto* hub = Hub(*this);
        if (auto* gun = hub ? Checked(*this, hub->weapon(), "GameController.fpsGun") : nullptr) gun->Draw();
        const Vector3 now = Offset();
        // The rise sets out from here: its target is the same sum without kAimRiseFrom, so the
        // model travels 0.5 m left, 1 m up and 0.5 m forward in the rig's axes.
        if (model) model->SetLocalPosition(Vector3{now.x, now.y, 0} + fpsCameraOffset + kAimRiseFrom);
        ShowHiddenObjects(false);
      });
  // Without a model an interval of equal length takes the tween's place, so the camera slide
  // joined below and onFpsMod keep their timing.
  if (Transform* model = Model())
    sequence.Append(tweens.LocalMoveTo(model, Vector3{o.x, o.y, 0} + fpsCameraOffset, kAimRiseDuration, this)
                        .SetEase(Ease::OutCirc));
  else
    sequence.AppendInterval(kAimRiseDuration);
  sequence.Join(OffsetTo({o.x, o.y, kAimDepth}, kAimRiseDuration).SetEase(Ease::OutCirc)).AppendCallback([this] {
    onFpsMod.Invoke();
  });
}

void FpsMode::FreeMod(bool isReload) {
  // Nothing happens unless the aim was entered; the routine clears the flag, so a later second
  // call is ignored.
  if (!_isFpsModOn) return;
  StartRoutine(FreeModCor(isReload));
  if (FpsCharacter* character = Character()) {
    character->isShakingHold = false;
    character->Breathing(0, character->breathingFrequencyGain, true);
  }
}

platform::Routine FpsMode::FreeModCor(bool isReload) {
  // A walk that has begun owns the camera and the model, and leaving here keeps its sequence from
  // being killed.
  if (GlobalVariable::poseMod(engine()) == Pose::Move) co_return;
  const Vector3 o = Offset();
  auto& tweens = engine().tweens();
  sequence.Kill();
  sequence = tweens.Sequence(this);
  sequence.Append(OffsetTo({o.x, o.y, 0}, kFreeCameraDuration));
  if (Transform* model = Model())
    sequence.Join(
        tweens.LocalMoveTo(model, Vector3{o.x, o.y, 0} + kModelDropped, kFreeModelDuration, this).OnComplete([this] {
          // Runs when the model has dropped. It goes back to the body, and the old animation is
          // switched without a fade, so no blend out of the aiming pose plays there; a dead
          // character keeps the animation it has.
          RestoreModel();
          FpsCharacter* character = Character();
          if (character && !character->isDead) PlayOld(0);
          GunIdle();
          ShowHiddenObjects(true);
        }));
  sequence.Join(NearPlaneTo(nearClipPlaneTPS, kNearDuration));
  // The pose already counts as free while the tweens run and before the hooks are called.
  GlobalVariable::poseMod(engine()) = Pose::Free;
  _isFpsModOn = false;
  // Killing the sequence does not end this wait; only stopping the routines does, as ResetMode has
  // to. The 0.3 s are also a little shorter than the camera's 0.33 s slide, so the hooks come just
  // before it ends.
  co_await platform::WaitSeconds{kFreeWait};
  FpsCharacter* character = Character();
  // The idle that this starts is followed by PlayOld below, unless the character is dead.
  if (isReload && character) character->OutOfAmmo();
  onFreeMod.Invoke();
  // Looked up again, since a listener of onFreeMod may have changed the scene or the character.
  character = Character();
  if (character && !character->isDead) PlayOld(kDefaultFade);
  GunIdle();
}

void FpsMode::ResetMode() {
  // A load may come within the free pose's wait after a failure (a quick retry): the old
  // attempt's pose change must not reach into the new one and leave it out of ammunition.
  StopAllRoutines();
  sequence.Kill();
  // Only the depth is cleared; x and y stay until a station offset or another transition sets
  // them.
  if (VirtualCamera* camera = Checked(*this, cco, "cco")) camera->cameraOffset.offset.z = 0;
  RestoreModel();
  if (Transform* follow = FollowPoint()) follow->SetLocalRotation(Quaternion::identity());
  ShowHiddenObjects(true);
  if (auto* animations = cac()) animations->PlayAnimation(animations->idle, kDefaultFade, FadeMode::None);
  auto* hub = Hub(*this);
  if (auto* gun = hub ? Checked(*this, hub->weapon(), "GameController.fpsGun") : nullptr) gun->PlayReload(kDefaultFade);
  GlobalVariable::poseMod(engine()) = Pose::Free;
  // The sequence that would have tweened the near plane back has been killed, so it is set
  // directly.
  if (VirtualCamera* camera = FpsCamera()) camera->lens.nearClipPlane = nearClipPlaneTPS;
}

// Goes over to walking, either out of the aim or past a skipped station. With neither there is
// nothing to undo, and the call returns without touching the pose.
void FpsMode::MoveMod(bool isEmptyStation) {
  if (!_isFpsModOn && !isEmptyStation) return;
  // A station skipped while aiming moves no model below: the hands go back to the body at once
  // instead of staying where the aiming rig is while the character walks on.
  if (isEmptyStation && _isFpsModOn) RestoreModel();
  GlobalVariable::poseMod(engine()) = Pose::Move;
  _isFpsModOn = false;
  const Vector3 o = Offset();
  auto& tweens = engine().tweens();
  sequence.Kill();
  sequence = tweens.Sequence(this);
  // Without the walking offset the camera keeps its present one, and the rest of the transition
  // still runs.
  if (auto center = GlobalConstants::centerOffset(engine()))
    sequence.Append(OffsetTo(center->cameraOffset, kMoveDuration));
  else
    engine().log().Error("FpsMode: no \"" + std::string(names::path::kWalkCameraOffset) + "\" to walk with");
  sequence
      .Join(tweens.Sequence(this).AppendInterval(kMoveShowDelay).AppendCallback([this] { ShowHiddenObjects(true); }))
      .Join(NearPlaneTo(nearClipPlaneTPS, kNearDuration));
  // Past the guard at the top, a station that was not skipped means the aim was on, so the model
  // is in the rig and has to drop first.
  if (!isEmptyStation)
    if (Transform* model = Model())
      sequence.Join(
          tweens.LocalMoveTo(model, Vector3{o.x, o.y, 0} + kModelDropped, kMoveModelDuration, this).OnComplete([this] {
            RestoreModel();
            LevelState* level = GameSession::Of(engine()).currentLevel.get();
            // The index is taken to be on the next station already, so the one left is one below:
            // 3 gives 2. An index of 0 or a missing level gives -1, which the range test rejects.
            const int left = level ? level->currentStationIndex - 1 : -1;
            // After an animation stage the old animation is not switched in here.
            if (left >= 0 && left < static_cast<int>(level->stations.size()) && !level->stations[left].isAnimationStage)
              PlayOld(0);
          }));
  if (auto* station = CheckedStation(*this)) {
    engine().log().Line("verticalArmLength: " + platform::ShortestDecimal(station->verticalArmLength));
    // The arm moves to the length of the current station, the walk's destination, over the same
    // 0.3 s as the offset.
    if (VirtualCamera* camera = FpsCamera()) {
      Ref<VirtualCamera> arm = camera;
      sequence.Join(tweens.To([arm] { return arm ? arm->thirdPersonFollow.verticalArmLength : 0.0f; },
                              [arm](float length) {
                                if (arm) arm->thirdPersonFollow.verticalArmLength = length;
                              },
                              station->verticalArmLength, kMoveDuration, this));
    }
  }
  // Inserted at a fixed time, so it runs at 0.3 s whichever of the tweens above were added.
  // Clearing the follow point undoes the rotation and place that SetOffSet gave it at the station.
  sequence.Insert(kMoveDuration, tweens.Sequence(this).AppendCallback([this] {
    if (Transform* follow = FollowPoint()) {
      follow->SetLocalEulerAngles(Vector3::zero());
      follow->SetLocalPosition(Vector3::zero());
    }
    OnMoveMod.Invoke();
  }));
  // Starts the blend at the call; the model's callback 0.04 s later switches to the same animation
  // without a fade.
  if (!isEmptyStation) PlayOld(kDefaultFade);
}

// Slides the camera to the current station's offset and then raises the given hook. hookOwner has
// to be the component that holds the hook, because its reference is what tells whether the hook
// still exists when the slide ends.
void FpsMode::SetOffSet(const platform::Component& hookOwner, const platform::EventHook<>& arrivedEvent) {
  auto& tweens = engine().tweens();
  sequence.Kill();
  sequence = tweens.Sequence(this);
  auto* station = CheckedStation(*this);
  const CameraOffsetData* data = station ? station->fpsCameraOffsetData.get() : nullptr;
  if (station && !data) engine().log().Error("FpsMode: the current station has no fpsCameraOffsetData");
  // Without offset data the slide is left out but the hook is still raised, so the arrival does
  // not stall.
  if (data) {
    if (Transform* follow = FollowPoint()) {
      // The follow point takes its new place at once; only the camera offset is tweened.
      follow->SetLocalEulerAngles(data->lookatRotation);
      follow->SetLocalPosition(data->followObjPos);
    }
    sequence.Append(OffsetTo(data->cameraOffset, kOffsetDuration));
  }
  Ref<const platform::Component> owner = hookOwner;
  sequence.AppendCallback([owner, &arrivedEvent] {
    if (owner) arrivedEvent.Invoke();
  });
}

// Sets the station's offset in one step. Unlike SetOffSet it leaves the follow point and the
// running sequence alone and raises no hook.
void FpsMode::SetOffSetNoAnim() {
  auto* station = CheckedStation(*this);
  VirtualCamera* camera = Checked(*this, cco, "cco");
  if (!station || !camera) return;
  if (station->fpsCameraOffsetData)
    camera->cameraOffset.offset = station->fpsCameraOffsetData->cameraOffset;
  else
    engine().log().Error("FpsMode: the current station has no fpsCameraOffsetData");
}

void FpsMode::VertigoEffect(float duration, float delay, bool isShoot) {
  FpsCharacter* character = Character();
  VirtualCamera* camera = FpsCamera();
  Transform* follow = FollowPoint();
  if (!character || !camera || !follow) return;
  const Vector3 p = character->transform().position();
  // The target is fixed now, before the delay, so it does not follow a character that moves
  // meanwhile. With the character at z 5 and the view along +z, the pull goes to z 4.7; for a shot
  // it is the character's own position.
  const Vector3 target = isShoot ? p : p - camera->transform().forward() * kVertigoPull;
  auto& tweens = engine().tweens();
  // A new pull replaces the last one, so two never move the follow point at the same time.
  vertigoSequence.Kill();
  vertigoSequence = tweens.Sequence(this);
  vertigoSequence.AppendInterval(delay).Append(tweens.MoveTo(follow, target, duration, this).SetEase(Ease::OutCubic));
}

SLING_COMPONENT(FpsMode) {
  using M = FpsMode;
  type.Field("fpsParent", &M::fpsParent, {.meaning = "parent of the body model while aiming"})
      .Field("freeLookParent", &M::freeLookParent, {.meaning = "parent of the body model otherwise"})
      .Field("cco", &M::cco,
             {.meaning = "the first-person virtual camera whose offset (its own axes, z forward) the transitions move"})
      .Field("fpsCameraOffset", &M::fpsCameraOffset,
             {.units = "m", .limit = OffsetLimit(), .meaning = "the body model's local offset while aiming"})
      .Field("nearClipPlaneInitial", &M::nearClipPlaneInitial,
             {.units = "m", .limit = LengthLimit(), .meaning = "near clip of the first-person camera while aiming"})
      .Field("nearClipPlaneTPS", &M::nearClipPlaneTPS,
             {.units = "m", .limit = LengthLimit(), .meaning = "near clip of the first-person camera otherwise"})
      .Field("onFpsMod", &M::onFpsMod, {.meaning = "when the aiming transition has finished"})
      .Field("onFreeMod", &M::onFreeMod, {.meaning = "0.3 s after the aiming pose was left"})
      .Field("OnMoveMod", &M::OnMoveMod, {.meaning = "when the walking transition has finished"})
      .Check([](const M& mode, platform::DataCheck& check) {
        if (!mode.fpsParent.get()) check.Error("fpsParent", "the pose modes need the model's parent while aiming");
        if (!mode.freeLookParent.get())
          check.Error("freeLookParent", "the pose modes need the model's parent otherwise");
        // Without this camera the offset reads as zero, and the slides between the poses move
        // nothing.
        if (!mode.cco.get()) check.Error("cco", "the pose modes need the first-person virtual camera");
      })
      .Operation("FpsMod", &M::FpsMod)
      .Operation("FreeMod", &M::FreeMod)
      .Operation("ResetMode", &M::ResetMode)
      .Operation("MoveMod", &M::MoveMod)
      .Operation("SetOffSetNoAnim", &M::SetOffSetNoAnim)
      .Operation("VertigoEffect", &M::VertigoEffect);
}
