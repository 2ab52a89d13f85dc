/*
 * Runs a camera shot each time its object is enabled. The camera's aim is set first, then up to
 * two independent tweens start on this object's transform, one for position and one for rotation,
 * each lasting until its curve's last key. Missing references and empty curves drop only the part
 * that depends on them. The data check reports the same gaps in the level data, and zero-length
 * curves as well.
 */
#include "events/camera_follow_event.h"

#include "base/data_limits.h"
#include "base/checked.h"
#include "base/scene_hub.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/tween.h"
#include "player/fps_character.h"

namespace {
// A shot's curve drives a tween only with keys to take its length from.
bool HasKeys(const CameraFollowEvent& shot, const platform::Curve& curve, const char* field) {
  if (curve.keyCount() > 0) return true;
  shot.engine().log().Error("CameraFollowEvent: " + std::string(field) + " of '" + shot.gameObject().path() +
                            "' has no keys; that part of the shot is left out");
  return false;
}
}  // namespace

// Everything is set up in this one call; afterwards the tweens carry the shot.
void CameraFollowEvent::OnEnable() {
  _virtualCamera = gameObject().GetComponent<platform::VirtualCamera>();
  // Must come before the rotation tween below, which reads rotationCurve. It overwrites the
  // component's own field, so the edited rotation curve is gone from then on.
  if (isSameCurve) rotationCurve = positionCurve;
  if (platform::VirtualCamera* camera = Checked(*this, _virtualCamera, "VirtualCamera")) {
    // lookAtPos wins over isPlayerFollow. With neither set, the camera keeps the aim it already
    // had.
    if (lookAtPos) {
      camera->lookAt = lookAtPos;
    } else if (isPlayerFollow) {
      SceneHub* hub = CheckedInstance<SceneHub>(*this);
      if (auto* player = hub ? Checked(*this, hub->fpsCharacter, "GameController.fpsCharacter") : nullptr)
        camera->lookAt = &player->transform();
    }
  }
  // Comes after the aiming, so a shot that neither moves nor turns still aims its camera and needs
  // no endPos.
  if (!isMove && !isFollow) return;
  platform::Transform* target = Checked(*this, endPos, "endPos");
  if (!target) return;
  auto& tweens = engine().tweens();
  // The last key's time is the tween's length: keys at 0 s and 3 s give a 3 s glide. The target
  // position is read once, here.
  if (isMove && HasKeys(*this, positionCurve, "positionCurve")) {
    tweens.MoveTo(&transform(), target->position(), positionCurve.lastKeyTime(), this)
        .SetEase(positionCurve)
        .OnComplete([this] {
          // Tied to the move alone: a shot that only turns, or whose positionCurve has no keys,
          // does not switch itself off.
          if (isEndPosClose) gameObject().SetActive(false);
        });
  }
  if (isFollow && HasKeys(*this, rotationCurve, "rotationCurve"))
    tweens.RotateTo(&transform(), target->rotation(), rotationCurve.lastKeyTime(), this).SetEase(rotationCurve);
}

namespace {
// The negated comparison catches a last key at zero, at a negative time or at NaN.
void CheckCurve(const platform::Curve& curve, const char* field, platform::DataCheck& check) {
  if (curve.keyCount() == 0)
    check.Error(field, "a shot's curve needs keys; its last key's time is how long that part lasts");
  else if (!(curve.lastKeyTime() > 0))
    check.Error(field, "a shot's curve needs its last key after 0 s, or that part of the shot is a jump");
}
}  // namespace

SLING_COMPONENT(CameraFollowEvent) {
  using C = CameraFollowEvent;
  type.Field("endPos", &C::endPos,
             {.meaning = "where the shot ends: its world position ends the move, its world rotation the turn"})
      .Field("isPlayerFollow", &C::isPlayerFollow, {.meaning = "without lookAtPos, aim at the player character"})
      .Field("lookAtPos", &C::lookAtPos, {.meaning = "what the camera aims at"})
      .Field("isMove", &C::isMove, {.meaning = "the camera glides to endPos along positionCurve"})
      .Field("isFollow", &C::isFollow, {.meaning = "the camera turns to endPos's rotation along rotationCurve"})
      .Field("isSameCurve", &C::isSameCurve, {.meaning = "the turn follows positionCurve too"})
      .Field("positionCurve", &C::positionCurve,
             {.units = "s",
              .limit = WaitLimit(),
              .meaning = "share of the way covered over time; its last key's time is the move's length"})
      .Field("rotationCurve", &C::rotationCurve,
             {.units = "s",
              .limit = WaitLimit(),
              .meaning = "share of the turn covered over time; its last key's time is the turn's length"})
      .Field("isEndPosClose", &C::isEndPosClose, {.meaning = "switch this object off once the move completes"})
      .Check([](const C& shot, platform::DataCheck& check) {
        if (!shot.isMove && !shot.isFollow) return;
        if (!shot.endPos.get()) check.Error("endPos", "a shot that moves or turns needs its end placement");
        // A turn that shares the curve needs positionCurve even when isMove is off. With isMove
        // false, isFollow true and isSameCurve true, positionCurve is checked and rotationCurve
        // may stay empty.
        if (shot.isMove || (shot.isFollow && shot.isSameCurve)) CheckCurve(shot.positionCurve, "positionCurve", check);
        if (shot.isFollow && !shot.isSameCurve) CheckCurve(shot.rotationCurve, "rotationCurve", check);
      });
}
