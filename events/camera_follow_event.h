#pragma once
// A scripted camera shot: enabling this object aims its virtual camera at a point or at the
// player and glides it to a target placement along edited timing curves.

#include "platform/camera.h"
#include "platform/curve.h"
#include "platform/scene.h"

class CameraFollowEvent : public platform::Component {
 public:
  platform::Ref<platform::Transform> endPos;
  bool isPlayerFollow = false;
  platform::Ref<platform::Transform> lookAtPos;
  bool isMove = true;
  bool isFollow = true;
  bool isSameCurve = false;
  platform::Curve positionCurve;
  platform::Curve rotationCurve;
  bool isEndPosClose = false;

  void OnEnable() override;

 private:
  platform::Ref<platform::VirtualCamera> _virtualCamera;
};
