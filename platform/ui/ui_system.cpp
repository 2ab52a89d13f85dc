/*
 * Flattens the canvases' trees into arrays, computes screen boxes from them, and turns the frame's
 * pointer state into hover, press, drag and click calls. AfterInput does the pointer work, where
 * each ray cast first brings the layout up to date; LateUpdate lays out again for whatever changed
 * since. The trees are collected again when the scene's structure version changes; otherwise the
 * layout reruns only if a value it read has changed. The draw list and the ray cast targets are
 * filled in step, so one index serves both. Handlers may destroy objects, so press and hover state
 * is kept in references that are checked before use.
 */
#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/ui.h"

namespace platform {
namespace {

Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

// Screen pixels per canvas unit: the width and height ratios blended in log space, so that a
// half-way match treats doubling and halving alike.
float CanvasScale(const Canvas& canvas, Vector2 screen) {
  Vector2 ref = canvas.referenceResolution;
  // Written as a negated test so that NaN fails it too; a zero size would otherwise reach the
  // division or the logarithm.
  if (!(ref.x > 0 && ref.y > 0 && screen.x > 0 && screen.y > 0)) return 1;
  float match = Clamp01(canvas.matchWidthOrHeight);
  // With a reference of 1080x1920, a screen of 2160x1920 and a match of 0.5, the logs are 1 and 0,
  // the blend is 0.5 and the scale about 1.41.
  float logScale = LerpUnclamped(std::log2(screen.x / ref.x), std::log2(screen.y / ref.y), match);
  return std::exp2(logScale);
}

}  // namespace

// The result refers to the shared _handlers, which the next call for another object overwrites:
// use it at once or copy it.
const std::vector<UiSystem::Handler>& UiSystem::HandlersOn(const GameObject& object) {
  const uint64_t version = _engine.scene().structureVersion();
  if (_handlersOf == object.id() && _handlersVersion == version) return _handlers;
  _handlers.clear();
  for (const auto& c : object.components())
    if (auto* handler = dynamic_cast<UiPointerHandler*>(c.get()); handler && c->isActiveAndEnabled())
      _handlers.push_back({c.get(), handler});
  _handlersOf = object.id();
  _handlersVersion = version;
  return _handlers;
}

// Asks only whether a handler is present, not which events it reacts to. An event trigger with
// empty hooks inside a button therefore takes the press instead of the button.
GameObject* UiSystem::HandlerObject(GameObject* object) {
  for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
    if (!HandlersOn(t->gameObject()).empty()) return &t->gameObject();
  return nullptr;
}

template <class Call>
void UiSystem::Deliver(GameObject* object, UiPointerEvent& e, Call call) {
  if (!object) return;
  // A copy: a handler may change the object's components, or deliver to another object.
  const std::vector<Handler> handlers = HandlersOn(*object);
  for (const Handler& h : handlers) {
    if (e.used) return;
    // An earlier handler may have destroyed or disabled this one. The plain handler pointer is
    // part of the same component, so it may be used only once the reference has proved that
    // component alive.
    if (Component* live = h.component.get(); live && live->isActiveAndEnabled()) call(*h.handler, e);
  }
}

void UiSystem::Layout() {
  bool collect = !_collected || _collectedVersion != _engine.scene().structureVersion();
  if (collect) {
    Collect();
  } else {
    size_t i = 0;
    bool changed = false;
    ReadInputs([&](uint64_t value) {
      if (i >= _inputsSeen.size() || _inputsSeen[i] != value) changed = true;
      ++i;
    });
    if (!changed && i == _inputsSeen.size()) return;
  }
  LayOut(collect);
  // The inputs are read again after the layout because the layout itself writes transforms and
  // anchoredPosition. Keeping the values from before would make the next call see those writes as
  // changes.
  _inputsSeen.clear();
  ReadInputs([this](uint64_t value) { _inputsSeen.push_back(value); });
}

void UiSystem::Collect() {
  _trees.clear();
  _nodes.clear();
  _graphics.clear();
  for (Canvas* canvas : _engine.scene().FindAll<Canvas>()) {
    GameObject& object = canvas->gameObject();
    auto begin = static_cast<uint32_t>(_nodes.size());
    for (Transform* child : canvas->transform().children()) CollectNode(*child);
    _trees.push_back({canvas, object.GetComponent<UiRect>(), object.GetComponent<UiCanvasGroup>(), begin,
                      static_cast<uint32_t>(_nodes.size())});
  }
  _collected = true;
  _collectedVersion = _engine.scene().structureVersion();
}

// Stores the subtree parent first, so parents are laid out and drawn before their children. For A
// with children B and D, and C below B, the order is A, B, C, D with ends 4, 3, 3, 4. An inactive
// object drops its whole subtree.
void UiSystem::CollectNode(Transform& t) {
  GameObject& object = t.gameObject();
  if (!object.activeSelf()) return;
  auto index = static_cast<uint32_t>(_nodes.size());
  auto graphicsBegin = static_cast<uint32_t>(_graphics.size());
  for (UiGraphic* g : object.GetComponents<UiGraphic>())
    _graphics.push_back({g, dynamic_cast<const UiImage*>(g), dynamic_cast<const UiText*>(g)});
  _nodes.push_back({&t, object.GetComponent<UiRect>(), object.GetComponent<UiCanvasGroup>(), graphicsBegin,
                    static_cast<uint32_t>(_graphics.size()), 0});
  for (Transform* child : t.children()) CollectNode(*child);
  // Goes through the index because the recursion may have grown _nodes and moved its elements.
  _nodes[index].end = static_cast<uint32_t>(_nodes.size());
}

namespace {
// Comparing bits lets an unchanged NaN equal itself, so such a field does not force a layout on
// every call.
uint64_t Bits(float v) { return std::bit_cast<uint32_t>(v); }
}  // namespace

// Layout compares these values by position, so the order must be the same on each call. A new
// field that LayOut reads has to be passed here as well, or changes to it go unnoticed.
template <class See>
void UiSystem::ReadInputs(See see) const {
  Vector2 screen = _engine.input().screenSize;
  see(Bits(screen.x));
  see(Bits(screen.y));
  // The held object counts as an input because a press darkens and sinks a control without
  // changing any of its fields.
  ObjectId held = _pressed ? _pressTarget.id() : ObjectId{};
  see((uint64_t{held.index} << 32) | held.generation);
  auto rect = [&see](const UiRect& r) {
    for (Vector2 v : {r.anchorMin, r.anchorMax, r.pivot, r.anchoredPosition, r.sizeDelta}) {
      see(Bits(v.x));
      see(Bits(v.y));
    }
  };
  auto group = [&see](const UiCanvasGroup* g) {
    if (!g) return;
    see(Bits(g->alpha));
    see(g->blocksRaycasts);
  };
  for (const Tree& tree : _trees) {
    const Canvas& c = *tree.canvas;
    see(Bits(c.referenceResolution.x));
    see(Bits(c.referenceResolution.y));
    see(Bits(c.matchWidthOrHeight));
    see(static_cast<uint32_t>(c.sortOrder));
    // Every transform in the tree, and the canvas's own place in the world.
    see(c.transform().version());
    see(c.transform().belowVersion());
    group(tree.group);
  }
  for (const Node& node : _nodes) {
    if (node.rect) rect(*node.rect);
    group(node.group);
  }
  // raycastTarget is left out because RaycastAll reads it live.
  for (const Graphic& g : _graphics) {
    const Color& c = g.graphic->color;
    for (float channel : {c.r, c.g, c.b, c.a}) see(Bits(channel));
  }
}

void UiSystem::LayOut(bool collected) {
  _drawList.clear();
  _targets.clear();
  ObjectId held = _pressed ? _pressTarget.id() : ObjectId{};
  // _heldControl is a plain pointer, so it is looked up again whenever the trees were collected
  // anew, as the object or its button may be gone by then.
  if (collected || held != _heldId) {
    const GameObject* object = _pressTarget.get();
    _heldControl = held && object && (object->GetComponent<UiButton>() || object->GetComponent<UiToggle>()) ? object
                                                                                                            : nullptr;
    _heldId = held;
  }
  Vector2 screen = _engine.input().screenSize;
  std::vector<const Tree*> trees;
  for (const Tree& tree : _trees) trees.push_back(&tree);
  // Stable, so that canvases with equal sortOrder keep their collection order.
  std::stable_sort(trees.begin(), trees.end(),
                   [](const Tree* a, const Tree* b) { return a->canvas->sortOrder < b->canvas->sortOrder; });
  for (const Tree* tree : trees) {
    Canvas& canvas = *tree->canvas;
    float s = CanvasScale(canvas, screen);
    canvas._scaleFactor = s;
    Transform& root = canvas.transform();
    // A canvas at the scene root covers the screen: its local origin is the bottom-left pixel.
    if (!root.parent()) {
      if (!(root.localPosition() == Vector3::zero())) root.SetLocalPosition(Vector3::zero());
      Vector3 scale{s, s, 1};
      if (root.localScale().x != s || root.localScale().y != s) root.SetLocalScale(scale);
      Quaternion q = root.localRotation();
      if (q.x != 0 || q.y != 0 || q.z != 0) root.SetLocalRotation(Quaternion::identity());
    }
    // The size in canvas units need not match the reference: a 540x1200 screen with a reference of
    // 1080x1920 and a match of 0 has s = 0.5 and a size of 1080x2400.
    Vector2 size = screen / s;
    if (UiRect* rect = tree->rect) {
      rect->_size = size;
      rect->_screenRect = {Vector2::zero(), screen};
    }
    float alpha = 1;
    bool blocks = true;
    if (UiCanvasGroup* group = tree->group; group && group->enabled()) {
      alpha = Clamp01(group->alpha);
      blocks = group->blocksRaycasts;
    }
    for (uint32_t i = tree->begin; i < tree->end;) i = LayOutNode(i, Vector2::zero(), size, alpha, blocks, s, 1, 0);
  }
}

// parentMin is the lower left corner of the parent's box measured from the parent's pivot, which
// is the origin of its transform. Opacity, blocking, tint and sink build up on the way down.
// Returns the index after the subtree, which is the next sibling if there is one.
uint32_t UiSystem::LayOutNode(uint32_t index, Vector2 parentMin, Vector2 parentSize, float alpha, bool blocks,
                              float scale, float tint, float sink) {
  const Node& node = _nodes[index];
  Transform& t = *node.transform;
  Vector2 min = parentMin;  // an object without a rect shares its parent's box
  Vector2 size = parentSize;
  UiRect* rect = node.rect;
  if (rect) {
    // Someone moved the element's transform since the last layout (a follower placing it at a
    // screen point): keep that move as part of its position.
    Vector3 local = t.localPosition();
    // Before the first placement there is no written position to compare with, so the difference
    // would not be a move. Later, if the layout wrote x = 100 and the transform now says 130,
    // anchoredPosition.x grows by 30.
    if (rect->_placed && (local.x != rect->_writtenLocal.x || local.y != rect->_writtenLocal.y)) {
      rect->anchoredPosition += Vector2{local.x - rect->_writtenLocal.x, local.y - rect->_writtenLocal.y};
    }
    // Example on x: a parent 400 wide with pivot 0.5 has parentMin -200. With both anchors at 1,
    // sizeDelta 100, pivot 1 and anchoredPosition -20, the anchors meet at 200, the pivot lands at
    // 180 and the box spans 80 to 180.
    Vector2 anchorLo = parentMin + Scale(parentSize, rect->anchorMin);
    Vector2 anchorHi = parentMin + Scale(parentSize, rect->anchorMax);
    size = anchorHi - anchorLo + rect->sizeDelta;
    Vector2 pivotAt = anchorLo + Scale(anchorHi - anchorLo, rect->pivot) + rect->anchoredPosition;
    Vector3 wanted{pivotAt.x, pivotAt.y, local.z};
    if (wanted.x != local.x || wanted.y != local.y) t.SetLocalPosition(wanted);
    rect->_writtenLocal = wanted;
    rect->_placed = true;
    rect->_size = size;

    Vector3 pivotWorld = t.position();
    Vector3 worldScale = t.lossyScale();
    Vector2 worldSize{size.x * worldScale.x, size.y * worldScale.y};
    Vector2 a{pivotWorld.x - rect->pivot.x * worldSize.x, pivotWorld.y - rect->pivot.y * worldSize.y};
    Vector2 b = a + worldSize;
    // A negative scale swaps the corners; putting them in order keeps Contains working for
    // mirrored elements.
    rect->_screenRect = {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    min = -Scale(rect->pivot, size);
    scale = std::abs(worldScale.y);
  }
  if (UiCanvasGroup* group = node.group; group && group->enabled()) {
    alpha *= Clamp01(group->alpha);
    // Once a group lets rays pass, no group further down can block them again.
    blocks = blocks && group->blocksRaycasts;
  }
  bool held = &t.gameObject() == _heldControl;
  if (held) tint *= kPressedTint;
  if (rect) {
    ScreenRect drawn = rect->_screenRect;
    drawn.min.y -= sink;
    drawn.max.y -= sink;
    for (uint32_t k = node.graphicsBegin; k < node.graphicsEnd; ++k) {
      const Graphic& g = _graphics[k];
      if (!g.graphic->enabled()) continue;
      Color c = g.graphic->color;
      c.r *= tint;
      c.g *= tint;
      c.b *= tint;
      c.a *= alpha;
      _drawList.push_back({g.graphic, g.image, g.text, drawn, c, scale});
      // Pushed together with the draw item to keep the indices equal, but with the box before
      // sinking.
      _targets.push_back({g.graphic, blocks, rect->_screenRect});
    }
  }
  // The held control's own face stays; what lies on it sinks, as if pushed in.
  float childSink = held ? sink + kPressedDepth * scale : sink;
  for (uint32_t child = index + 1; child < node.end;)
    child = LayOutNode(child, min, size, alpha, blocks, scale, tint, childSink);
  return node.end;
}

std::vector<UiHit> UiSystem::RaycastAll(Vector2 screenPoint) {
  Layout();
  std::vector<UiHit> hits;
  // Later items are drawn on top, so walking backwards finds the topmost first.
  for (size_t i = _drawList.size(); i-- > 0;) {
    const Target& target = _targets[i];
    if (!target.graphic->raycastTarget || !target.blocks || !target.rect.Contains(screenPoint)) continue;
    GameObject& object = target.graphic->gameObject();
    // Checking the last hit is enough, since the graphics of one object are neighbours in the
    // list.
    if (!hits.empty() && hits.back().object == &object) continue;  // two graphics on one object
    hits.push_back({&object, object.layer, target.rect});
  }
  return hits;
}

bool UiSystem::IsOverLayer(Vector2 screenPoint, int layer) {
  for (const UiHit& hit : RaycastAll(screenPoint))
    if (hit.layer == layer) return true;
  return false;
}

bool UiSystem::IsPointerOverLayer(int layer) {
  const PointerState& pointer = _engine.input().pointer();
  if (pointer.touch && !(pointer.held || pointer.wentDown || pointer.wentUp)) return false;
  return IsOverLayer(pointer.position, layer);
}

// A tap within one frame (down and up, not held) runs Press and then Release. When the pointer
// went up and down again and is held, the old press is released first. Hover is updated before
// Press, so enter comes before down, and a lifted finger leaves everything it was over.
void UiSystem::AfterInput() {
  const PointerState& p = _engine.input().pointer();
  // The frame folds its events; replay them in the only orders they can have happened in.
  if (p.wentUp && p.wentDown && p.held) Release(p.position);  // up, then down again
  UpdateHover(!p.touch || p.held || p.wentDown || p.wentUp, p.position);
  if (p.wentDown) {
    Press(p.position);
  } else if (_pressed && p.held) {
    Move(p.position);
  }
  if (p.wentUp && !p.held) {
    Release(p.position);
    if (p.touch) UpdateHover(false, p.position);
  }
}

void UiSystem::LateUpdate(float) { Layout(); }

// The chain holds the hit object and all its ancestors, so moving from a child onto its parent
// sends an exit to the child only. Exits run innermost first and enters outermost first. Each
// object gets a fresh event, so using it on one does not silence the next.
void UiSystem::UpdateHover(bool present, Vector2 position) {
  std::vector<Ref<GameObject>> chain;
  if (present) {
    std::vector<UiHit> hits = RaycastAll(position);
    if (!hits.empty())
      for (Transform* t = &hits.front().object->transform(); t; t = t->parent()) chain.emplace_back(&t->gameObject());
  }
  auto contains = [](const std::vector<Ref<GameObject>>& list, const Ref<GameObject>& o) {
    return std::find(list.begin(), list.end(), o) != list.end();
  };
  std::vector<Ref<GameObject>> left = std::move(_hovered);
  _hovered = chain;
  for (const Ref<GameObject>& o : left) {
    if (!o || contains(chain, o)) continue;
    UiPointerEvent e{position, _pressPosition, {}};
    Deliver(o.get(), e, [](UiPointerHandler& h, UiPointerEvent& ev) { h.OnPointerExit(ev); });
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!*it || contains(left, *it)) continue;
    UiPointerEvent e{position, _pressPosition, {}};
    Deliver(it->get(), e, [](UiPointerHandler& h, UiPointerEvent& ev) { h.OnPointerEnter(ev); });
  }
}

void UiSystem::Press(Vector2 position) {
  std::vector<UiHit> hits = RaycastAll(position);
  _pressed = true;
  _dragging = false;
  _pressPosition = _lastPosition = position;
  // Only the topmost hit counts: if neither it nor an ancestor has a handler, elements beneath it
  // get nothing. The press is still tracked, with an empty target.
  _pressTarget = hits.empty() ? nullptr : HandlerObject(hits.front().object);
  UiPointerEvent e{position, position, {}};
  Deliver(_pressTarget.get(), e, [](UiPointerHandler& h, UiPointerEvent& ev) { h.OnPointerDown(ev); });
}

void UiSystem::Move(Vector2 position) {
  GameObject* target = _pressTarget.get();
  Vector2 delta = position - _lastPosition;
  // With a press at x = 100 and moves to 106 and then 112, the second move is 12 px away and
  // starts the drag with a delta of 6, counted from the last position. Begin-drag and drag are
  // separate events, so using the first does not stop the second.
  if (!_dragging && Vector2::Distance(position, _pressPosition) > kDragThreshold) {
    _dragging = true;
    UiPointerEvent begin{position, _pressPosition, delta};
    Deliver(target, begin, [](UiPointerHandler& h, UiPointerEvent& ev) { h.OnBeginDrag(ev); });
    UiPointerEvent step{position, _pressPosition, delta};
    Deliver(target, step, [](UiPointerHandler& h, UiPointerEvent& ev) { h.OnDrag(ev); });
  } else if (_dragging && (delta.x != 0 || delta.y != 0)) {
    UiPointerEvent step{position, _pressPosition, delta};
    Deliver(target, step, [](UiPointerHandler& h, UiPointerEvent& ev) { h.OnDrag(ev); });
  }
  _lastPosition = position;
}

// Moves first, so that the last movement is delivered and may still start a drag. Then come up,
// click and end-drag, in that order; a drag that ends over its own element therefore clicks too.
void UiSystem::Release(Vector2 position) {
  if (!_pressed) return;
  Move(position);
  GameObject* target = _pressTarget.get();
  UiPointerEvent up{position, _pressPosition, {}};
  Deliver(target, up, [](UiPointerHandler& h, UiPointerEvent& ev) { h.OnPointerUp(ev); });
  if (target) {
    std::vector<UiHit> hits = RaycastAll(position);
    // Compares handler objects rather than hits, so pressing a button's label and releasing on its
    // face still clicks. The target is read again because the up handler may have destroyed it.
    if (!hits.empty() && HandlerObject(hits.front().object) == _pressTarget.get()) {
      UiPointerEvent click{position, _pressPosition, {}};
      Deliver(_pressTarget.get(), click, [](UiPointerHandler& h, UiPointerEvent& ev) { h.OnPointerClick(ev); });
    }
  }
  if (_dragging) {
    UiPointerEvent end{position, _pressPosition, {}};
    Deliver(_pressTarget.get(), end, [](UiPointerHandler& h, UiPointerEvent& ev) { h.OnEndDrag(ev); });
  }
  // Cleared after the handlers have run; the next layout then sees no held object and restores the
  // control's look.
  _pressed = false;
  _dragging = false;
  _pressTarget.reset();
}

}  // namespace platform
