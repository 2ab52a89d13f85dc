/*
 * Makes the toggle and slider respond to pointer events, passes a button's click to its hook, and
 * describes the interface components to the registry. The toggle and slider turn pointer input
 * into a call to their notifying setter, which stores the value, updates the visuals and only then
 * calls the hook. Their creation takes a silent path. Visuals change through anchors or a
 * graphic's enabled flag, so they show on screen with the next layout.
 */
#include <algorithm>
#include <cmath>

#include "platform/registry.h"
#include "platform/ui.h"

namespace platform {

void Canvas::OnEnable() { engine().Service<UiSystem>(); }

void UiButton::OnPointerClick(UiPointerEvent&) { onClick.Invoke(); }

// The value and the graphic are already up to date when the hook runs, and a listener that sets
// the same value again returns at the first line instead of recursing.
void UiToggle::SetIsOn(bool on) {
  if (on == isOn) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(isOn);
}

void UiToggle::SetIsOnWithoutNotify(bool on) {
  isOn = on;
  ShowGraphic();
}

void UiToggle::OnPointerClick(UiPointerEvent&) { SetIsOn(!isOn); }

// Switches the one graphic component, not its object: the layout skips a disabled graphic but
// still draws graphics on the objects below it.
void UiToggle::ShowGraphic() {
  if (UiGraphic* g = graphic.get()) g->SetEnabled(isOn);
}

float UiSlider::Constrain(float v) const {
  // The bounds are put in order first, so a range given backwards, such as 10 to 0, still clamps.
  float lo = std::min(minValue, maxValue);
  float hi = std::max(minValue, maxValue);
  // NaN and infinities of either sign become the lower bound. A NaN kept as the value would never
  // equal itself, so SetValue would report a change on every call.
  if (!std::isfinite(v)) v = lo;
  v = Clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

// Compares after the value is constrained: with whole numbers in 0..10 and a value of 3, a request
// for 3.4 rounds back to 3 and the hook stays silent.
void UiSlider::SetValue(float v) {
  float before = value;
  SetValueWithoutNotify(v);
  if (value != before) onValueChanged.Invoke(value);
}

// Writes only horizontal anchors, which are fractions of each rect's own parent. In a range of
// 0..10 a value of 4 gives t = 0.4: the fill's anchors span 0 to 0.4 and the handle's meet at 0.4.
void UiSlider::SetValueWithoutNotify(float v) {
  value = Constrain(v);
  float t = normalizedValue();
  if (UiRect* fill = fillRect.get()) {
    fill->anchorMin.x = 0;
    fill->anchorMax.x = t;
  }
  if (UiRect* handle = handleRect.get()) handle->anchorMin.x = handle->anchorMax.x = t;
}

float UiSlider::normalizedValue() const { return InverseLerp(minValue, maxValue, value); }

// The event position and the box are both in screen pixels. For a box from x = 100 to 300, a
// pointer at 150 gives t = 0.25, which in a range of 0..10 asks for 2.5. Past either edge t stays
// at 0 or 1, and a box without width gives minValue.
void UiSlider::SetFromPointer(UiPointerEvent& e) {
  UiRect* rect = gameObject().GetComponent<UiRect>();
  if (!rect) return;
  ScreenRect box = rect->screenRect();
  float width = box.size().x;
  float t = width > 0 ? Clamp01((e.position.x - box.min.x) / width) : 0;
  SetValue(LerpUnclamped(minValue, maxValue, t));
}

SLING_COMPONENT(Canvas) {
  type.Field("referenceResolution", &Canvas::referenceResolution,
             {.units = "px", .meaning = "the layout's design size; the canvas scales it to fit the screen"})
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight,
             {.limit = InRange(0, 1),
              .meaning = "0 scales by the width ratio, 1 by the height ratio, in between blends them"})
      .Field("sortOrder", &Canvas::sortOrder, {.meaning = "canvases draw in ascending order; higher ones are on top"});
}

SLING_COMPONENT(UiRect) {
  type.Field("anchorMin", &UiRect::anchorMin,
             {.limit = InRange(0, 1),
              .meaning = "lower left corner of the anchor box, as fractions of the parent's box"})
      .Field("anchorMax", &UiRect::anchorMax,
             {.limit = InRange(0, 1),
              .meaning = "upper right corner of the anchor box, as fractions of the parent's box"})
      .Field("pivot", &UiRect::pivot,
             {.limit = InRange(0, 1),
              .meaning = "the point the element is placed and scaled by, as a fraction of its own box"})
      .Field("anchoredPosition", &UiRect::anchoredPosition,
             {.units = "canvas units", .meaning = "offset of the pivot from its anchor point"})
      .Field("sizeDelta", &UiRect::sizeDelta,
             {.units = "canvas units", .meaning = "size beyond the anchor box (the whole size when the anchors meet)"});
}

SLING_COMPONENT(UiGraphic) {
  type.Field("color", &UiGraphic::color, {.meaning = "multiplies the texture (images) or the glyphs (texts)"})
      .Field("raycastTarget", &UiGraphic::raycastTarget, {.meaning = "ray casts at the interface find this element"});
}

SLING_COMPONENT(UiImage) {
  type.Base<UiGraphic>().Field(
      "texture", &UiImage::texture,
      {.meaning = "picture under the data folder without extension (\"ui/finger\"); empty for a plain box"});
}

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

// A new text needs no new layout: the draw items point at the component, and no box depends on the
// string, the font size or the alignment.
SLING_COMPONENT(UiText) {
  type.Base<UiGraphic>()
      .Field("text", &UiText::text, {.meaning = "what it shows; a \"\\n\" in it starts a new line"})
      .Field("fontSize", &UiText::fontSize, {.units = "canvas units", .meaning = "height of a line"})
      .Field("alignment", &UiText::alignment, {.meaning = "where the lines sit in the element's box"})
      .Operation("SetText", [](UiText& self, std::string text) { self.text = std::move(text); });
}

// Nested groups multiply: 0.5 inside 0.5 draws at 0.25. An alpha of 0 hides the graphics but does
// not let rays through.
SLING_COMPONENT(UiCanvasGroup) {
  type.Field("alpha", &UiCanvasGroup::alpha,
             {.limit = InRange(0, 1), .meaning = "multiplies the alpha of every graphic below"})
      .Field("blocksRaycasts", &UiCanvasGroup::blocksRaycasts,
             {.meaning = "false lets rays pass through every element below, as if they were not there"});
}

// Only the begin-drag and drag events carry a movement; the others are sent with an empty delta.
SLING_RECORD(UiPointerEvent, UiPointerEvent) {
  type.Field("position", &UiPointerEvent::position, {.units = "px", .meaning = "where the pointer is"})
      .Field("delta", &UiPointerEvent::delta,
             {.units = "px", .meaning = "movement since the previous event of this press"});
}

SLING_COMPONENT(UiEventTrigger) {
  type.Field("pointerDown", &UiEventTrigger::pointerDown, {.meaning = "a press on the element"})
      .Field("pointerUp", &UiEventTrigger::pointerUp, {.meaning = "the release of a press that began on the element"})
      .Field("pointerEnter", &UiEventTrigger::pointerEnter, {.meaning = "the pointer coming over the element"})
      .Field("pointerExit", &UiEventTrigger::pointerExit, {.meaning = "the pointer leaving the element"})
      .Field("beginDrag", &UiEventTrigger::beginDrag,
             {.meaning = "a press on the element moving beyond the drag threshold"})
      .Field("drag", &UiEventTrigger::drag, {.meaning = "each move of that drag"})
      .Field("endDrag", &UiEventTrigger::endDrag, {.meaning = "the release ending that drag"});
}

SLING_COMPONENT(UiButton) {
  type.Field("onClick", &UiButton::onClick, {.meaning = "a release over the element that took the press"});
}

SLING_COMPONENT(UiToggle) {
  type.Field("isOn", &UiToggle::isOn, {.meaning = "the switch's value; a click flips it"})
      .Field("graphic", &UiToggle::graphic, {.meaning = "shown while on (the check mark); optional"})
      .Field("onValueChanged", &UiToggle::onValueChanged, {.meaning = "called with the new value on every change"})
      .Operation("SetIsOn", &UiToggle::SetIsOn);
}

// Assigning value directly moves neither rect and calls no hook; SetValue constrains it, moves the
// rects and reports a change.
SLING_COMPONENT(UiSlider) {
  type.Field("minValue", &UiSlider::minValue, {.meaning = "the value at the left edge"})
      .Field("maxValue", &UiSlider::maxValue, {.meaning = "the value at the right edge"})
      .Field("value", &UiSlider::value, {.meaning = "always within minValue..maxValue"})
      .Field("wholeNumbers", &UiSlider::wholeNumbers, {.meaning = "rounds the value to integers"})
      .Field("fillRect", &UiSlider::fillRect, {.meaning = "stretched from the left edge to the value; optional"})
      .Field("handleRect", &UiSlider::handleRect, {.meaning = "placed at the value; optional"})
      .Field("onValueChanged", &UiSlider::onValueChanged, {.meaning = "called with the new value on every change"})
      .Operation("SetValue", &UiSlider::SetValue);
}

}  // namespace platform
