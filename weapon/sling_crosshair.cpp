/*
 * Drives the crosshair along separate paths: its place is updated in the physics step, the green
 * ring in the frame update, and its visibility after the frame. Hold progress enters through
 * DrawingCrosshairAnimation, which sets the pointer's size and colour and, on the first green
 * update, restarts _pulseAge for OnFrame to play out. ResetSlider has to run between holds, or the
 * ring and tick stay spent. Showing takes both a granted request, kept in _isShown, and a current
 * permission to aim.
 */
#include "weapon/sling_crosshair.h"

#include <algorithm>
#include <cmath>

#include "base/game_flow.h"
#include "base/global_variable.h"
#include "base/scene_hub.h"
#include "platform/camera.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"

using platform::Color;
using platform::Vector3;

void SlingCrosshair::OnPhysicsStep() {
  platform::UiImage* image = pointer.get();
  platform::Transform* point = raycastPoint.get();
  SceneHub* hub = SceneHub::Instance(engine());
  platform::Camera* camera = hub ? hub->mainCamera.get() : nullptr;
  if (!image || !point || !camera) return;
  Vector3 screen = camera->WorldToScreenPoint(point->position());
  // Only the screen x and y are used; z is fixed at 0, so the point's distance from the camera
  // doesn't reach the interface.
  image->transform().SetPosition({screen.x, screen.y, 0});
  if (platform::Transform* marks = aimMarks.get()) marks->SetPosition({screen.x, screen.y, 0});
}

void SlingCrosshair::OnFrame() {
  platform::UiImage* ring = greenPulse.get();
  if (!ring) return;
  // Tested before the age advances, so the frame that passes kPulseTime still draws the ring's end
  // state, and the next one hides it.
  const bool pulsing = _pulseAge < kPulseTime;
  if (ring->gameObject().activeSelf() != pulsing) ring->gameObject().SetActive(pulsing);
  if (!pulsing) return;
  _pulseAge += engine().time().deltaTime;
  const float t = std::clamp(_pulseAge / kPulseTime, 0.0f, 1.0f);
  ring->transform().SetLocalScale(Vector3::one() * std::lerp(1.0f, 2.2f, t));
  // The squared fade keeps the ring visible for longer: halfway through, at scale 1.6, its alpha
  // is still 0.75.
  ring->color.a = 1 - t * t;
}

// Takes progress within the current window, clamped to 0..1, not the whole hold's progress. Each
// window starts at the scale and colour where the one before ended (3 to 1.55, 1.25, 1, then up to
// 6), so changing one end value means changing the next start too, or the pointer jumps.
void SlingCrosshair::DrawingCrosshairAnimation(float _holdingDuration, CrosshairState _crosshairState) {
  float t = std::clamp(_holdingDuration, 0.0f, 1.0f);
  float scale = 1;
  Color color = defaultColor;
  switch (_crosshairState) {
    case CrosshairState::Yellow:
      scale = std::lerp(3.0f, 1.55f, t);
      color = Color::Lerp(defaultColor, yellowStateColor, t);
      break;
    case CrosshairState::Green:
      // The best throws begin here: the player is told once a hold, by a ring and a tick.
      if (!_greenShown) {
        _greenShown = true;
        _pulseAge = 0;
        engine().Service<platform::AudioService>().PlayIncidental(greenSound);
      }
      scale = std::lerp(1.55f, 1.25f, t);
      color = Color::Lerp(yellowStateColor, greenStateColor, t);
      break;
    case CrosshairState::Green2:
      scale = std::lerp(1.25f, 1.0f, t);
      color = Color::Lerp(greenStateColor, green2StateColor, t);
      break;
    case CrosshairState::Red:
      // Fully red within the first tenth of the window while it swells.
      scale = std::lerp(1.0f, 6.0f, t);
      // At t = 0.05 the colour is halfway to red and the scale 1.25; at t = 0.1 it is fully red at
      // scale 1.5.
      color = Color::Lerp(green2StateColor, redStateColor, std::clamp(10 * t, 0.0f, 1.0f));
      break;
  }
  pointerScale = Vector3::one() * scale;
  if (platform::UiImage* image = pointer.get()) {
    image->transform().SetLocalScale(pointerScale);
    image->color = color;
  }
}

// Re-arms the green signal for the next hold. A pulse already running is left to finish, since its
// age isn't touched.
void SlingCrosshair::ResetSlider() {
  _greenShown = false;
  if (platform::UiImage* image = pointer.get()) {
    image->color = defaultColor;
    image->transform().SetLocalScale(Vector3::one());
  }
}

void SlingCrosshair::OnAfterFrame() {
  // A draw timer that fires after the shot, a pause, a scripted shot or the walk on: none of
  // them may leave the crosshair over a view the player cannot aim in.
  if (!GlobalVariable::IsFpsAim(engine())) _isShown = false;
  // Applied each frame because CanAim can change without a call to CrosshairActivator. Losing
  // CanAim alone hides the crosshair until it returns, while losing IsFpsAim clears _isShown and
  // needs a new request.
  ApplyShown();
}

// A request to show made outside aiming is dropped, not remembered: the caller has to ask again
// once aiming starts.
void SlingCrosshair::CrosshairActivator(bool isActive) {
  _isShown = isActive && GlobalVariable::IsFpsAim(engine());
  ApplyShown();
}

void SlingCrosshair::ApplyShown() {
  platform::GameObject* parent = crosshairParent.get();
  bool shown = _isShown && GlobalVariable::CanAim(engine());
  if (parent && parent->activeSelf() != shown) parent->SetActive(shown);
}

void SlingCrosshair::SpotEnemy(bool /*condition*/) {}

// Screen position of the pointer as last placed by the physics step, or a default vector when
// there is no image.
platform::Vector2 SlingCrosshair::pointerPosition() const {
  if (platform::UiImage* image = pointer.get()) {
    Vector3 p = image->transform().position();
    return {p.x, p.y};
  }
  return {};
}

SLING_ENUM(CrosshairState, SlingCrosshair::CrosshairState) {
  using enum SlingCrosshair::CrosshairState;
  type.Value("Yellow", Yellow).Value("Green", Green).Value("Red", Red).Value("Green2", Green2);
}

SLING_COMPONENT(SlingCrosshair) {
  using C = SlingCrosshair;
  type.Field("crosshairParent", &C::crosshairParent,
             {.meaning = "the crosshair's look, shown and hidden by the gun; not an object above this one"})
      .Field("pointer", &C::pointer,
             {.meaning = "the pointer image, placed in screen pixels; it must not catch touches"})
      .Field("raycastPoint", &C::raycastPoint, {.meaning = "world point that the pointer follows on screen"})
      .Field("pointerScale", &C::pointerScale, {.meaning = "the pointer's uniform scale, set by each progress update"})
      .Field("defaultColor", &C::defaultColor, {.meaning = "the pointer at rest"})
      .Field("yellowStateColor", &C::yellowStateColor, {.meaning = "the pointer at the end of the yellow window"})
      .Field("greenStateColor", &C::greenStateColor, {.meaning = "the pointer at the end of the green window"})
      .Field("green2StateColor", &C::green2StateColor, {.meaning = "the pointer at the end of the second green window"})
      .Field("redStateColor", &C::redStateColor, {.meaning = "the pointer in the red window"})
      .Field("aimMarks", &C::aimMarks,
             {.meaning = "the aim dot and the marks about it, kept on the pointer's place; optional"})
      .Field("greenPulse", &C::greenPulse,
             {.meaning = "a ring that swells and fades as the green window opens; optional"})
      .Field("greenSound", &C::greenSound, {.meaning = "the tick heard as the green window opens; optional"})
      .Check([](const C& crosshair, platform::DataCheck& check) {
        const platform::UiImage* image = crosshair.pointer.get();
        if (!image)
          check.Error("pointer", "the crosshair needs its pointer image");
        else if (image->raycastTarget)
          check.Error("pointer",
                      "the pointer must not catch touches (raycastTarget false), or a press on it "
                      "counts as one on the interface and draws nothing");
        // Without this point OnPhysicsStep returns early, and neither the pointer nor the aim
        // marks move.
        if (!crosshair.raycastPoint) check.Error("raycastPoint", "the crosshair needs the point it follows");
        const platform::GameObject* parent = crosshair.crosshairParent.get();
        if (!parent)
          check.Error("crosshairParent", "the crosshair needs the object the gun shows and hides");
        else if (crosshair.gameObject().transform().IsChildOf(parent->transform()))
          check.Error("crosshairParent",
                      "hiding it would hide the crosshair component too, which then stops "
                      "following the aim; use an object below it");
      })
      .Operation("ResetSlider", &C::ResetSlider)
      .Operation("CrosshairActivator", &C::CrosshairActivator)
      .Operation("SpotEnemy", &C::SpotEnemy);
}
