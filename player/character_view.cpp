/*
 * Switches the character's renderers on and off each frame by where the drawn camera is. The
 * renderers are gathered once, on the first frame, into a body list and a hand list that share no
 * entry. The frame step then compares the output camera with an upright cylinder around the body
 * and with the first-person camera, and writes the result to both lists. Only the renderers'
 * enabled flag is written; the active state of their objects is read but left alone.
 */
#include "player/character_view.h"

#include <algorithm>

#include "base/checked.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"

using platform::MeshRenderer;
using platform::Ref;
using platform::Vector3;

namespace {
// The drawn view counts as the first-person camera's this close to it: a blend's last frames.
constexpr float kSameViewDistance = 0.03f;  // [Units: m]
constexpr float kSameViewAngle = 2;         // [Units: degrees]
// The hands in the rig show only this far ahead of the eye (they aim from 0.55 m): leaving the
// aim, they drop back past it.
constexpr float kHandsAhead = 0.3f;  // [Units: m]
}  // namespace

void CharacterView::OnFirstFrame() {
  platform::Transform* model = Checked(*this, hands, "hands");
  if (model)
    for (MeshRenderer* r : model->gameObject().GetComponentsInChildren<MeshRenderer>(true)) _handRenderers.push_back(r);
  // The hands may hang below the body when the lists are built. Their renderers are left out here,
  // since one in both lists would get two different answers in the same frame.
  if (platform::Transform* shape = Checked(*this, body, "body"))
    for (MeshRenderer* r : shape->gameObject().GetComponentsInChildren<MeshRenderer>(true))
      if (!model || !r->transform().IsChildOf(*model)) _bodyRenderers.push_back(r);
}

void CharacterView::OnAfterFrame() {
  platform::Camera* eye = engine().Service<platform::CameraRig>().OutputCamera();
  platform::Transform* model = hands.get();
  if (!eye || !model) return;
  const bool inside = ViewIsInside(*eye);
  // Hands outside the rig follow the body: with every body object inactive, or no body renderer at
  // all, they are hidden too.
  const bool bodyShown = !inside && std::ranges::any_of(_bodyRenderers, [](const Ref<MeshRenderer>& r) {
    return r && r->gameObject().activeInHierarchy();
  });
  const bool inRig = aimingRig && model->parent() == aimingRig.get();
  Show(_bodyRenderers, !inside);
  const platform::Transform& view = eye->transform();
  // The dot product is the distance along the view direction, so a model 0.55 m ahead passes
  // however far it is to the side or below.
  const bool ahead = Vector3::Dot(model->position() - view.position(), view.forward()) > kHandsAhead;
  Show(_handRenderers, inRig ? ahead && ViewIsFirstPerson(*eye) : bodyShown);
}

bool CharacterView::ViewIsFirstPerson(const platform::Camera& eye) const {
  const platform::VirtualCamera* first = firstPersonCamera.get();
  if (!first) return false;
  const platform::Transform& view = eye.transform();
  // Squares are compared: 0.02 m off gives 0.0004 against 0.0009 and passes, 0.04 m gives 0.0016
  // and fails.
  return (first->viewPosition() - view.position()).sqrMagnitude() < kSameViewDistance * kSameViewDistance &&
         platform::Quaternion::Angle(first->viewRotation(), view.rotation()) < kSameViewAngle;
}

bool CharacterView::ViewIsInside(const platform::Camera& eye) const {
  const Vector3 view = eye.transform().position();
  const Vector3 feet = transform().position();
  // Height is left out here and tested separately. With a clearance of 0.8 and a height of 1.9, a
  // view 0.5 m aside and 1.6 m above the feet is inside.
  const Vector3 across{view.x - feet.x, 0, view.z - feet.z};
  return across.sqrMagnitude() < clearance * clearance && view.y > feet.y && view.y < feet.y + height;
}

void CharacterView::Show(std::vector<Ref<MeshRenderer>>& renderers, bool show) {
  for (Ref<MeshRenderer>& r : renderers)
    if (MeshRenderer* renderer = r.get(); renderer && renderer->enabled() != show) renderer->SetEnabled(show);
}

SLING_COMPONENT(CharacterView) {
  using C = CharacterView;
  type.Field("body", &C::body, {.meaning = "the character's body; its shapes are hidden while the view is inside it"})
      .Field("hands", &C::hands, {.meaning = "the hands and the sling, which the pose modes move between body and rig"})
      .Field("aimingRig", &C::aimingRig, {.meaning = "where the hands hang while aiming"})
      .Field("firstPersonCamera", &C::firstPersonCamera,
             {.meaning = "the camera the hands in the aiming rig are drawn for"})
      .Field("clearance", &C::clearance,
             {.units = "m", .limit = platform::AtLeast(0), .meaning = "the body's reach from its vertical axis"})
      .Field("height", &C::height,
             {.units = "m", .limit = platform::AtLeast(0), .meaning = "the body's height above its feet"})
      .Check([](const C& view, platform::DataCheck& check) {
        // Without hands the frame step returns early, so the body would not be hidden either.
        if (!view.hands.get()) check.Error("hands", "the character's view needs its hands");
        if (!view.body.get()) check.Error("body", "the character's view needs its body");
      });
}
