#pragma once
// What the cameras show of the character itself: the hands and the sling in the aiming rig only
// while the drawn view is the first-person camera's and they are ahead of it, so that they never
// float in a room seen by another camera (the walk, a scripted shot, a blend between them) nor
// pass through the eye as they drop away from the aim; and nothing of the body,
// nor the hands it holds, while the drawn view is inside it, as when a throw-back or an arrival
// carries the camera through it. Drawing only: the objects, their places and the game's state
// stay as they are.

#include <vector>

#include "platform/camera.h"
#include "platform/render.h"
#include "platform/scene.h"

class CharacterView : public platform::Component {
 public:
  platform::Ref<platform::Transform> body;
  platform::Ref<platform::Transform> hands;
  platform::Ref<platform::Transform> aimingRig;
  platform::Ref<platform::VirtualCamera> firstPersonCamera;
  float clearance = 0.8f;  // [Units: m] the body's reach from its vertical axis, with room for the near plane
  float height = 1.9f;     // [Units: m] above its feet

  void OnFirstFrame() override;
  void OnAfterFrame() override;

 private:
  bool ViewIsFirstPerson(const platform::Camera& eye) const;
  bool ViewIsInside(const platform::Camera& eye) const;
  static void Show(std::vector<platform::Ref<platform::MeshRenderer>>& renderers, bool show);

  std::vector<platform::Ref<platform::MeshRenderer>> _bodyRenderers;
  std::vector<platform::Ref<platform::MeshRenderer>> _handRenderers;
};
