/*
 * Shows the aim dot while GlobalVariable::CanAim holds and hides it otherwise, asking again after
 * each frame.
 */
#include "ui/ui_elements.h"

#include "base/global_variable.h"
#include "platform/registry.h"

void UIElements::OnAfterFrame() {
  platform::UiImage* dot = aimDotImg.get();
  if (!dot) return;
  platform::GameObject& object = dot->gameObject();
  bool shown = GlobalVariable::CanAim(engine());
  // Switched only on a change, not at every frame.
  if (object.activeSelf() != shown) object.SetActive(shown);
}

SLING_COMPONENT(UIElements) {
  type.Field("aimDotImg", &UIElements::aimDotImg, {.meaning = "the aim dot, shown only while the player can aim"});
}
