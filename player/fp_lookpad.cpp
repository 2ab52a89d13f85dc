/*
 * Turns pointer positions into a drag velocity, and that back into a movement per frame. The event
 * handlers record only the latest position; the frame step takes its difference from the position
 * it saw last and divides by the frame time. Nothing moves until the listeners are installed on
 * the first frame.
 */
#include "player/fp_lookpad.h"

#include <cmath>

#include "base/names.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/registry.h"

void FP_Lookpad::OnFirstFrame() {
  SetupListeners();
  canvasGroup = gameObject().GetComponent<platform::UiCanvasGroup>();
  // Invisible, yet it still receives the touches.
  if (platform::UiCanvasGroup* group = canvasGroup.get()) group->alpha = 0;
}

void FP_Lookpad::SetupListeners() {
  eventTrigger = gameObject().GetComponent<platform::UiEventTrigger>();
  platform::UiEventTrigger* trigger = eventTrigger.get();
  if (!trigger) {
    engine().log().Error("FP_Lookpad: '" + gameObject().path() + "' has no UiEventTrigger; aiming by drag is off");
    return;
  }
  _downListener = trigger->pointerDown.AddListener([this](platform::UiPointerEvent& e) { ClickScreen(e); });
  _dragListener = trigger->drag.AddListener([this](platform::UiPointerEvent& e) { DragScreen(e); });
  _endDragListener = trigger->endDrag.AddListener([this](platform::UiPointerEvent& e) { ClickUpScreen(e); });
}

void FP_Lookpad::ClickScreen(platform::UiPointerEvent& data) {
  data.Use();
  isPressed = true;
  // Both positions start at the touch point, so a new touch at x 200 after a drag that ended at
  // 900 does not count as a move of -700 px.
  prevDelta = dragInput = data.position;
}

void FP_Lookpad::DragScreen(platform::UiPointerEvent& data) {
  data.Use();
  // With several drag events in one frame the last position wins; no movement is lost, as the
  // frame step still measures from its own previous position.
  dragInput = data.position;
}

void FP_Lookpad::ClickUpScreen(platform::UiPointerEvent& /*data*/) {
  isPressed = false;
  touchInput = {};
}

void FP_Lookpad::OnFrame() {
  float dt = engine().time().deltaTime;
  // A paused frame has no time to divide by: it moves nothing, and a drag made meanwhile
  // does not turn the view when play resumes.
  touchInput = dt > 0 && std::isfinite(dt) ? (dragInput - prevDelta) / dt : platform::Vector2{};
  // This also runs on a paused frame, which is how a drag made meanwhile is used up.
  prevDelta = dragInput;
}

// A drag of 12 px in a 0.02 s frame is stored as 600 px/s and comes back as 12 px. That holds for
// a read after this frame's OnFrame; an earlier one scales the previous frame's velocity by the
// new frame time.
platform::Vector2 FP_Lookpad::LookInput() const { return touchInput * engine().time().deltaTime; }

SLING_COMPONENT(FP_Lookpad) {
  type.Check([](const FP_Lookpad& pad, platform::DataCheck& check) {
        const platform::GameObject& object = pad.gameObject();
        int uiLayer = platform::LayerTable::Global().NameToLayer(names::layer::kUI);
        // A negative index is no layer to compare with, so the test is then passed over.
        if (uiLayer >= 0 && object.layer == uiLayer)
          check.Error("", "the look pad must not be on the \"" + std::string(names::layer::kUI) +
                              "\" layer: every touch on it would count as one on the interface and never shoot");
        if (!object.GetComponent<platform::UiEventTrigger>())
          check.Error("", "the look pad needs a UiEventTrigger on its object to hear the finger");
        if (!object.GetComponent<platform::UiCanvasGroup>())
          check.Error("", "the look pad needs a UiCanvasGroup on its object to stay invisible");
      })
      .Operation("SetupListeners", &FP_Lookpad::SetupListeners)
      .Operation("ClickScreen", &FP_Lookpad::ClickScreen)
      .Operation("DragScreen", &FP_Lookpad::DragScreen)
      .Operation("ClickUpScreen", &FP_Lookpad::ClickUpScreen);
}
