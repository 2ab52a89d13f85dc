#pragma once
// The aim camera control. So far: the aim point that level loading resets; turning it with
// the drag comes with the aim camera itself.

#include "platform/scene.h"

class CameraController : public platform::Component {
 public:
  /// The aim point that the drag rotates.
  platform::Ref<platform::Transform> followObject;
  /// The character's facing at the current station, taken on arrival.
  platform::Vector3 charForward;
};
