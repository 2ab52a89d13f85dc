#pragma once
// The invisible touch pad of the interface that measures the finger's drag for aiming.

#include "base/singleton.h"
#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/ui.h"

class FP_Lookpad : public Singleton<FP_Lookpad> {
 public:
  void OnFirstFrame() override;
  void OnFrame() override;

  /// The pointer's movement this frame, in pixels.
  platform::Vector2 LookInput() const;
  /// A finger went down on the pad and its drag has not ended.
  bool IsPressed() const { return isPressed; }
  /// Installs the pointer listeners on the pad's own event trigger.
  void SetupListeners();

  void ClickScreen(platform::UiPointerEvent& data);
  void DragScreen(platform::UiPointerEvent& data);
  void ClickUpScreen(platform::UiPointerEvent& data);

  /// Finger velocity, in pixels per second.
  platform::Vector2 touchVelocity() const { return touchInput; }

 private:
  platform::Vector2 touchInput;  // px/s
  platform::Vector2 prevDelta;   // pointer position seen by the previous frame, px
  platform::Vector2 dragInput;   // latest position the pad's events reported, px
  bool isPressed = false;
  platform::Ref<platform::UiEventTrigger> eventTrigger;
  platform::Ref<platform::UiCanvasGroup> canvasGroup;
  platform::Subscription _downListener, _dragListener, _endDragListener;
};
