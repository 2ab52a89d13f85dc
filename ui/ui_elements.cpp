#include "ui/ui_elements.h"

#include "platform/registry.h"
#include "weapon/sling_crosshair.h"

void UIElements::OnAfterFrame() {
  platform::UiImage* dot = aimDotImg.get();
  if (!dot) return;
  platform::GameObject& object = dot->gameObject();
  bool shown = SlingCrosshair::CanAim(engine());
  if (object.activeSelf() != shown) object.SetActive(shown);
}

SLING_COMPONENT(UIElements) {
  type.Field("aimDotImg", &UIElements::aimDotImg, {.meaning = "the aim dot, shown only while the player can aim"});
}
