#pragma once
// Fires its hook once when a held touch is over its element: on the first frame of each entry.
// The element's event trigger wires its pointer enter, exit and release to the operations here.

#include "platform/event_hook.h"
#include "platform/scene.h"
#include "platform/ui.h"

class PointerUpHandler : public platform::Component {
 public:
  platform::EventHook<> onExecute;
  void OnEnable() override;
  void OnFrame() override;
  void OnPointerEnter(platform::UiPointerEvent& eventData);
  void OnPointerExit(platform::UiPointerEvent& eventData);
  void Execute();
  void Execute(platform::UiPointerEvent& eventData);
};
