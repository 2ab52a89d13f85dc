#pragma once
// The interface toolkit: canvases of rects with images, texts, buttons, toggles, sliders,
// canvas groups and pointer-event triggers, laid out in screen pixels, ray cast at a point
// and fed by the primary pointer.
//
// Screen coordinates are pixels with the origin at the bottom left, y growing upwards. A
// canvas lays its tree out in canvas units (its reference resolution scaled to the screen);
// each element's transform holds its pivot, so an element's world position is its pivot in
// screen pixels and its world scale stretches its box.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

/// An axis-aligned box in screen pixels.
struct ScreenRect {
  Vector2 min;
  Vector2 max;
  Vector2 size() const { return max - min; }
  Vector2 center() const { return (min + max) * 0.5f; }
  bool Contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

/// The root of an interface tree; its object holds every element below it.
class Canvas final : public Component {
 public:
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;
  int sortOrder = 0;

  /// Screen pixels per canvas unit, as of the last layout.
  float scaleFactor() const { return _scaleFactor; }

  /// Brings the UI system into the frame, so that a loaded interface is routed and laid out.
  void OnEnable() override;

 private:
  friend class UiSystem;
  float _scaleFactor = 1;
};

/// The box of an element, placed against its parent's box.
class UiRect final : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100, 100};

  /// Own size in canvas units, as of the last layout.
  Vector2 size() const { return _size; }
  /// The box on screen, as of the last layout.
  ScreenRect screenRect() const { return _screenRect; }

  /// Sets both anchors at once.
  void SetAnchors(Vector2 min, Vector2 max) {
    anchorMin = min;
    anchorMax = max;
  }

 private:
  friend class UiSystem;
  Vector2 _size;
  ScreenRect _screenRect;
  Vector3 _writtenLocal;  // the local position the layout last wrote
  bool _placed = false;
};

/// Something drawn in an element's box; a ray cast target unless told otherwise.
class UiGraphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;
};

/// A coloured box, optionally textured.
class UiImage final : public UiGraphic {
 public:
  std::string texture;
};

enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

/// A line (or lines, split at '\n') of text in the element's box.
class UiText final : public UiGraphic {
 public:
  std::string text;
  float fontSize = 36;
  TextAlignment alignment = TextAlignment::UpperLeft;
};

/// Opacity and ray blocking for an element and everything below it.
class UiCanvasGroup final : public Component {
 public:
  float alpha = 1;
  bool blocksRaycasts = true;
};

/// What a pointer event handler receives.
struct UiPointerEvent {
  Vector2 position;
  /// Where it went down, in pixels.
  Vector2 pressPosition;
  Vector2 delta;
  /// The handler took care of the event; handlers after it on the same object skip it.
  bool used = false;
  void Use() { used = true; }
};

/// Components that react to the pointer. The UI system delivers to the handlers on the
/// object under the pointer, or on its nearest ancestor that has any.
class UiPointerHandler {
 public:
  virtual ~UiPointerHandler() = default;
  virtual void OnPointerDown(UiPointerEvent&) {}
  virtual void OnPointerUp(UiPointerEvent&) {}
  /// Release over the element that took the press.
  virtual void OnPointerClick(UiPointerEvent&) {}
  virtual void OnPointerEnter(UiPointerEvent&) {}
  virtual void OnPointerExit(UiPointerEvent&) {}
  virtual void OnBeginDrag(UiPointerEvent&) {}
  virtual void OnDrag(UiPointerEvent&) {}
  virtual void OnEndDrag(UiPointerEvent&) {}
};

/// Hooks for every pointer event of its element, wired in data or by code.
class UiEventTrigger final : public Component, public UiPointerHandler {
 public:
  EventHook<UiPointerEvent&> pointerDown;
  EventHook<UiPointerEvent&> pointerUp;
  EventHook<UiPointerEvent&> pointerEnter;
  EventHook<UiPointerEvent&> pointerExit;
  EventHook<UiPointerEvent&> beginDrag;
  EventHook<UiPointerEvent&> drag;
  EventHook<UiPointerEvent&> endDrag;

  void OnPointerDown(UiPointerEvent& e) override { pointerDown.Invoke(e); }
  void OnPointerUp(UiPointerEvent& e) override { pointerUp.Invoke(e); }
  void OnPointerEnter(UiPointerEvent& e) override { pointerEnter.Invoke(e); }
  void OnPointerExit(UiPointerEvent& e) override { pointerExit.Invoke(e); }
  void OnBeginDrag(UiPointerEvent& e) override { beginDrag.Invoke(e); }
  void OnDrag(UiPointerEvent& e) override { drag.Invoke(e); }
  void OnEndDrag(UiPointerEvent& e) override { endDrag.Invoke(e); }
};

class UiButton final : public Component, public UiPointerHandler {
 public:
  EventHook<> onClick;
  void OnPointerClick(UiPointerEvent& e) override;
};

/// An on/off switch; a click flips it.
class UiToggle final : public Component, public UiPointerHandler {
 public:
  bool isOn = true;
  Ref<UiGraphic> graphic;
  EventHook<bool> onValueChanged;

  /// Changes the value; the hook hears only real changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(UiPointerEvent& e) override;
  void OnCreate() override { ShowGraphic(); }

 private:
  void ShowGraphic();
};

/// A value in a range, set by pressing or dragging along the element's width.
class UiSlider final : public Component, public UiPointerHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  float value = 0;
  bool wholeNumbers = false;
  Ref<UiRect> fillRect;
  Ref<UiRect> handleRect;
  EventHook<float> onValueChanged;

  /// Clamps (and rounds) the value; the hook hears only real changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  /// Where the value lies in the range, 0..1.
  float normalizedValue() const;

  void OnCreate() override { SetValueWithoutNotify(value); }
  void OnPointerDown(UiPointerEvent& e) override { SetFromPointer(e); }
  void OnDrag(UiPointerEvent& e) override { SetFromPointer(e); }

 private:
  float Constrain(float v) const;
  void SetFromPointer(UiPointerEvent& e);
};

/// One element found by a ray cast.
struct UiHit {
  GameObject* object = nullptr;  // valid until the end of the frame
  /// The object's layer (5 is "UI" in the game's table).
  int layer = 0;
  ScreenRect rect;
};

/// What the overlay draws for one graphic, in drawing order.
struct UiDrawItem {
  const UiGraphic* graphic = nullptr;  // valid for this frame
  /// The same graphic as what it is drawn as; the other one is null (both for other graphics).
  const UiImage* image = nullptr;
  const UiText* text = nullptr;
  ScreenRect rect;
  /// The graphic's colour with the canvas groups' opacity applied.
  Color color;
  /// Screen pixels per canvas unit (texts scale their font by it).
  float scale = 1;
};

/// Lays out the canvases, ray casts them, and routes the primary pointer to their elements.
/// Reach it as engine.Service<UiSystem>(); it joins the frame on first use.
class UiSystem final : public Subsystem {
 public:
  explicit UiSystem(Engine& engine) : Subsystem(SubsystemOrder::kUi), _engine(engine) {}

  /// Every element under a screen point, topmost first.
  std::vector<UiHit> RaycastAll(Vector2 screenPoint);
  /// True when an element on the given layer is under the point.
  bool IsOverLayer(Vector2 screenPoint, int layer);
  /// True when an element on the given layer is under the primary pointer. A finger is over the
  /// screen only from its press to its release; a mouse stays where it was left.
  bool IsPointerOverLayer(int layer);

  /// Brings every rect's box up to date with the screen and the current fields. Does nothing
  /// when nothing it reads has changed since it last ran.
  void Layout();
  /// The graphics to draw, bottom first, as of the last layout.
  const std::vector<UiDrawItem>& drawList() const { return _drawList; }

  /// Movement, in pixels, beyond which a press becomes a drag.
  static constexpr float kDragThreshold = 10;
  /// While a press holds a button or a toggle, its colours and everything on it are drawn this
  /// much darker (a factor in 0..1) ...
  static constexpr float kPressedTint = 0.8f;
  /// ... and what lies on it sinks by this many canvas units.
  static constexpr float kPressedDepth = 6;

  void AfterInput() override;
  void LateUpdate(float deltaTime) override;

 private:
  // The canvases' trees, flattened: collected again when the scene's structure changes (which
  // comes before anything of it is freed, so the pointers below are valid while it stands).
  struct Node {
    Transform* transform;
    UiRect* rect;                         // null: the object shares its parent's box
    UiCanvasGroup* group;                 // null when it has none
    uint32_t graphicsBegin, graphicsEnd;  // its graphics in _graphics
    uint32_t end;                         // one past the last node of its subtree
  };
  struct Graphic {
    UiGraphic* graphic;
    const UiImage* image;
    const UiText* text;
  };
  struct Tree {
    Canvas* canvas;
    UiRect* rect;
    UiCanvasGroup* group;
    uint32_t begin, end;  // the nodes below the canvas
  };

  void Collect();
  void CollectNode(Transform& t);
  /// Calls see with every value the layout reads that the scene's versions do not cover.
  template <class See>
  void ReadInputs(See see) const;
  void LayOut(bool collected);
  // tint darkens and sink lowers (in px) what is drawn of a held control and its contents.
  uint32_t LayOutNode(uint32_t index, Vector2 parentMin, Vector2 parentSize, float alpha, bool blocks, float scale,
                      float tint, float sink);
  struct Handler {
    Ref<Component> component;  // tells whether the handler is still there
    UiPointerHandler* handler;
  };
  // The pointer handlers on an object that can receive events now; kept for the last object
  // asked about until the scene's structure changes (a drag asks every frame).
  const std::vector<Handler>& HandlersOn(const GameObject& object);
  // The object itself or its nearest ancestor with a pointer handler: the one a press goes to.
  GameObject* HandlerObject(GameObject* object);
  template <class Call>
  void Deliver(GameObject* object, UiPointerEvent& e, Call call);
  void UpdateHover(bool present, Vector2 position);
  void Press(Vector2 position);
  void Release(Vector2 position);
  void Move(Vector2 position);

  Engine& _engine;
  std::vector<Tree> _trees;
  std::vector<Node> _nodes;
  std::vector<Graphic> _graphics;
  bool _collected = false;
  uint64_t _collectedVersion = 0;     // the scene's structure version the trees are of
  std::vector<uint64_t> _inputsSeen;  // what the last layout read, in ReadInputs order

  std::vector<UiDrawItem> _drawList;
  struct Target {
    const UiGraphic* graphic;
    bool blocks;
    ScreenRect rect;  // where it is hit: a held control's contents are found where they stand
  };
  std::vector<Target> _targets;  // parallel to _drawList

  std::vector<Handler> _handlers;
  ObjectId _handlersOf;
  uint64_t _handlersVersion = 0;

  std::vector<Ref<GameObject>> _hovered;  // the hovered object and its ancestors, innermost first
  Ref<GameObject> _pressTarget;
  const GameObject* _heldControl = nullptr;  // the button or toggle a press holds, for this layout
  ObjectId _heldId;                          // the pressed object _heldControl was found for
  bool _pressed = false;
  bool _dragging = false;
  Vector2 _pressPosition;
  Vector2 _lastPosition;
};

}  // namespace platform
