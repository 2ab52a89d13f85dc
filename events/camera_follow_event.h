#pragma once
// A scripted camera shot: enabling this object aims its virtual camera at a point or at the
// player and glides it to a target placement along edited timing curves.

#include "platform/camera.h"
#include "platform/curve.h"
#include "platform/scene.h"

class CameraFollowEvent : public platform::Component {
 public:
  /// Where the shot ends: its world position ends the move, its world rotation the turn.
  platform::Ref<platform::Transform> endPos;
  /// Without lookAtPos, aim at the player character.
  bool isPlayerFollow = false;
  platform::Ref<platform::Transform> lookAtPos;
  bool isMove = true;
  bool isFollow = true;
  /// The turn follows positionCurve too.
  bool isSameCurve = false;
  /// Share of the way covered over time; its last key's time is the move's length. [Units: s]
  platform::Curve positionCurve;
  platform::Curve rotationCurve;
  /// Switch this object off once the move completes.
  bool isEndPosClose = false;

  void OnEnable() override;

 private:
  platform::Ref<platform::VirtualCamera> _virtualCamera;
};
