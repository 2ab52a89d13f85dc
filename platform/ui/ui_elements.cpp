/*
 * Gives buttons, toggles and sliders their behaviour and registers the toolkit's types with their
 * fields and operations by name. Toggle and slider input goes through the notifying setters, which
 * store the new state through their WithoutNotify twins before invoking the hook. A slider shows
 * its value by moving the anchors of other rects, so the change reaches the screen at the next
 * layout, while its pointer input is measured against the box the last layout left.
 */
#include <algorithm>
#include <cmath>

#include "platform/registry.h"
#include "platform/ui.h"

namespace platform {

void Canvas::OnEnable() { engine().Service<UiSystem>(); }

void UiButton::OnPointerClick(UiPointerEvent&) { onClick.Invoke(); }

void UiToggle::SetIsOn(bool on) {
  // Ends the loop when a handler of onValueChanged sets the same value again.
  if (on == isOn) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(isOn);
}

void UiToggle::SetIsOnWithoutNotify(bool on) {
  isOn = on;
  ShowGraphic();
}

void UiToggle::OnPointerClick(UiPointerEvent&) { SetIsOn(!isOn); }

void UiToggle::ShowGraphic() {
  // Switches only the graphic component, so its object and any children stay as they are.
  if (UiGraphic* g = graphic.get()) g->SetEnabled(isOn);
}

float UiSlider::Constrain(float v) const {
  // Sorted because Clamp needs its lower bound first, while a slider may run backwards with
  // minValue above maxValue.
  float lo = std::min(minValue, maxValue);
  float hi = std::max(minValue, maxValue);
  // NaN and both infinities become the lower bound, so even positive infinity lands at the low
  // end.
  if (!std::isfinite(v)) v = lo;
  v = Clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void UiSlider::SetValue(float v) {
  float before = value;
  SetValueWithoutNotify(v);
  // Compares constrained values: with wholeNumbers, going from 2.2 to 2.4 stores 2 both times and
  // stays silent.
  if (value != before) onValueChanged.Invoke(value);
}

void UiSlider::SetValueWithoutNotify(float v) {
  value = Constrain(v);
  float t = normalizedValue();
  // Only the x anchors are written, which leaves the vertical placement of the fill and the handle
  // as authored.
  if (UiRect* fill = fillRect.get()) {
    fill->anchorMin.x = 0;
    fill->anchorMax.x = t;
  }
  if (UiRect* handle = handleRect.get()) handle->anchorMin.x = handle->anchorMax.x = t;
}

float UiSlider::normalizedValue() const { return InverseLerp(minValue, maxValue, value); }

void UiSlider::SetFromPointer(UiPointerEvent& e) {
  UiRect* rect = gameObject().GetComponent<UiRect>();
  if (!rect) return;
  ScreenRect box = rect->screenRect();
  float width = box.size().x;
  // A box without width, as before the first layout, counts as the minValue end and avoids a
  // division by zero. For a box from x 100 to 300, a pointer at 250 gives 0.75, which on a 0..10
  // range is 7.5, or 8 with wholeNumbers.
  float t = width > 0 ? Clamp01((e.position.x - box.min.x) / width) : 0;
  SetValue(LerpUnclamped(minValue, maxValue, t));
}

SLING_COMPONENT(Canvas) {
  type.Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("sortOrder", &Canvas::sortOrder);
}

SLING_COMPONENT(UiRect) {
  type.Field("anchorMin", &UiRect::anchorMin)
      .Field("anchorMax", &UiRect::anchorMax)
      .Field("pivot", &UiRect::pivot)
      .Field("anchoredPosition", &UiRect::anchoredPosition)
      .Field("sizeDelta", &UiRect::sizeDelta);
}

SLING_COMPONENT(UiGraphic) { type.Field("color", &UiGraphic::color).Field("raycastTarget", &UiGraphic::raycastTarget); }

// Base brings in color and raycastTarget, which are registered once on UiGraphic.
SLING_COMPONENT(UiImage) { type.Base<UiGraphic>().Field("texture", &UiImage::texture); }

SLING_ENUM(TextAlignment, TextAlignment) {
  type.Value("UpperLeft", TextAlignment::UpperLeft)
      .Value("UpperCenter", TextAlignment::UpperCenter)
      .Value("UpperRight", TextAlignment::UpperRight)
      .Value("MiddleLeft", TextAlignment::MiddleLeft)
      .Value("MiddleCenter", TextAlignment::MiddleCenter)
      .Value("MiddleRight", TextAlignment::MiddleRight)
      .Value("LowerLeft", TextAlignment::LowerLeft)
      .Value("LowerCenter", TextAlignment::LowerCenter)
      .Value("LowerRight", TextAlignment::LowerRight);
}

SLING_COMPONENT(UiText) {
  type.Base<UiGraphic>()
      .Field("text", &UiText::text)
      .Field("fontSize", &UiText::fontSize)
      .Field("alignment", &UiText::alignment)
      .Operation("SetText", [](UiText& self, std::string text) { self.text = std::move(text); });
}

SLING_COMPONENT(UiCanvasGroup) {
  type.Field("alpha", &UiCanvasGroup::alpha).Field("blocksRaycasts", &UiCanvasGroup::blocksRaycasts);
}

SLING_RECORD(UiPointerEvent, UiPointerEvent) {
  type.Field("position", &UiPointerEvent::position)
      .Field("pressPosition", &UiPointerEvent::pressPosition)
      .Field("delta", &UiPointerEvent::delta);
}

SLING_COMPONENT(UiEventTrigger) {
  type.Field("pointerDown", &UiEventTrigger::pointerDown)
      .Field("pointerUp", &UiEventTrigger::pointerUp)
      .Field("pointerEnter", &UiEventTrigger::pointerEnter)
      .Field("pointerExit", &UiEventTrigger::pointerExit)
      .Field("beginDrag", &UiEventTrigger::beginDrag)
      .Field("drag", &UiEventTrigger::drag)
      .Field("endDrag", &UiEventTrigger::endDrag);
}

SLING_COMPONENT(UiButton) { type.Field("onClick", &UiButton::onClick); }

SLING_COMPONENT(UiToggle) {
  type.Field("isOn", &UiToggle::isOn)
      .Field("graphic", &UiToggle::graphic)
      .Field("onValueChanged", &UiToggle::onValueChanged)
      .Operation("SetIsOn", &UiToggle::SetIsOn);
}

// Writing the value field directly skips clamping and the hook; the SetValue operation goes
// through both.
SLING_COMPONENT(UiSlider) {
  type.Field("minValue", &UiSlider::minValue)
      .Field("maxValue", &UiSlider::maxValue)
      .Field("value", &UiSlider::value)
      .Field("wholeNumbers", &UiSlider::wholeNumbers)
      .Field("fillRect", &UiSlider::fillRect)
      .Field("handleRect", &UiSlider::handleRect)
      .Field("onValueChanged", &UiSlider::onValueChanged)
      .Operation("SetValue", &UiSlider::SetValue);
}

}  // namespace platform
