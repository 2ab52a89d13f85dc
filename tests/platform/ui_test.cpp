/*
 * Runs the interface system in an engine without a window, on a 540 by 960 screen, and checks
 * layout, raycasts, pointer events, controls and decoding from data. The fixture builds one canvas
 * at scale 1, so element corners, probe points and pointer positions share the same numbers.
 * Pointer tests queue input, step a frame and compare what the listeners recorded; layout and
 * drawing tests call Layout themselves and read the boxes or the draw list. Subscriptions must
 * stay alive for as long as a test expects its listeners to hear anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/ui.h"

using namespace platform;

namespace {

// The layer Element gives by default; the raycast test puts one child on layer 0 to tell an
// object's own layer from its parent's.
constexpr int kUiLayer = 5;

class UiTest : public ::testing::Test {
 protected:
  // Screen and reference resolution are equal, so one canvas unit is one pixel. Tests that change
  // either one have to work out their expected points from the new scale.
  UiTest() {
    engine.log().SetEcho(false);
    engine.input().screenSize = {540, 960};
    GameObject& root = engine.scene().CreateObject("Canvas");
    canvas = &root.AddComponent<Canvas>();
    canvas->referenceResolution = {540, 960};
  }

  // An element whose box runs from corner to corner + size, in canvas units.
  GameObject& Element(const std::string& name, Vector2 corner, Vector2 size, Transform* parent = nullptr,
                      int layer = kUiLayer) {
    GameObject& o = engine.scene().CreateObject(name, parent ? parent : &canvas->transform());
    o.layer = layer;
    auto& rect = o.AddComponent<UiRect>();
    // With anchors and pivot all at the parent's lower left corner, anchoredPosition is the box's
    // corner and sizeDelta its whole size. A test that changes the pivot afterwards shifts the
    // box: pivot x 1 on a box 100 wide at 0 makes it run from -100 to 0.
    rect.SetAnchors({0, 0}, {0, 0});
    rect.pivot = {0, 0};
    rect.anchoredPosition = corner;
    rect.sizeDelta = size;
    // The image is what rays hit and what the draw list shows; with it disabled, the element is no
    // longer found.
    o.AddComponent<UiImage>();
    return o;
  }

  // Records every event that reaches the object, as "name:event".
  void Record(GameObject& o) {
    // Adds a trigger of its own, so an object can carry other triggers beside it. The listener
    // copies the name, because the reference to the object is needed only while the hooks are
    // being connected.
    auto& t = o.AddComponent<UiEventTrigger>();
    auto add = [this, &o](EventHook<UiPointerEvent&>& hook, const char* what) {
      listening.push_back(
          hook.AddListener([this, name = o.name, what](UiPointerEvent&) { events.push_back(name + ":" + what); }));
    };
    add(t.pointerDown, "down");
    add(t.pointerUp, "up");
    add(t.pointerEnter, "enter");
    add(t.pointerExit, "exit");
    add(t.beginDrag, "begin");
    add(t.drag, "drag");
    add(t.endDrag, "end");
  }

  // Keeps the order of RaycastAll, topmost first, so comparing the lists checks the stacking as
  // well as the hits.
  std::vector<std::string> HitNames(Vector2 p) {
    std::vector<std::string> out;
    for (const UiHit& h : ui().RaycastAll(p)) out.push_back(h.object->name);
    return out;
  }

  UiSystem& ui() { return engine.Service<UiSystem>(); }
  // Queued input takes effect here: a test sees no events until it has stepped a frame after
  // queueing.
  void Frame() { engine.Step(Engine::kHeadlessDeltaTime); }

  Engine engine;
  Canvas* canvas = nullptr;
  std::vector<std::string> events;
  // Declared after the engine and the events, so the subscriptions are destroyed first, while the
  // hooks and the vector their listeners write to still exist.
  std::vector<Subscription> listening;
};

using Strings = std::vector<std::string>;

// Worked in pixels at scale 0.5: the panel is inset 20 units, giving 10 to 530 across and 10 to
// 950 up. The corner box ends 10 units, or 5 px, inside that at (525, 945), and its 200 by 100
// units take 100 by 50 px.
TEST_F(UiTest, LayoutPlacesBoxesByAnchorsPivotAndCanvasScale) {
  canvas->referenceResolution = {1080, 1920};  // the screen is half of it: 0.5 px per unit
  GameObject& panel = engine.scene().CreateObject("Panel", &canvas->transform());
  auto& stretched = panel.AddComponent<UiRect>();
  stretched.SetAnchors({0, 0}, {1, 1});
  stretched.sizeDelta = {-40, -40};  // 20 units inset on every side
  GameObject& corner = engine.scene().CreateObject("Corner", &panel.transform());
  auto& topRight = corner.AddComponent<UiRect>();
  topRight.SetAnchors({1, 1}, {1, 1});
  topRight.pivot = {1, 1};
  topRight.anchoredPosition = {-10, -10};
  topRight.sizeDelta = {200, 100};
  GameObject& centred = engine.scene().CreateObject("Centred", &panel.transform());
  // Keeps its default anchors and pivot, which the expected numbers place at the parent's centre:
  // (270, 480) plus 50 units up is (270, 505). The size is 100 units * 0.5 * 2 = 100 px, so the
  // box reaches 50 px to each side.
  auto& middle = centred.AddComponent<UiRect>();
  middle.sizeDelta = {100, 100};
  middle.anchoredPosition = {0, 50};
  centred.transform().SetLocalScale({2, 2, 1});
  // No frame is stepped here, so the layout has to be run before the boxes are read directly.
  ui().Layout();

  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
  EXPECT_EQ(stretched.screenRect().min, Vector2(10, 10));
  EXPECT_EQ(stretched.screenRect().max, Vector2(530, 950));
  EXPECT_EQ(topRight.screenRect().max, Vector2(525, 945));
  EXPECT_EQ(topRight.screenRect().min, Vector2(425, 895));
  // The pivot sits 50 units above the centre; its own scale doubles the box around it.
  EXPECT_EQ(centred.transform().position(), Vector3(270, 505, 0));
  EXPECT_EQ(middle.screenRect().min, Vector2(220, 455));
  EXPECT_EQ(middle.screenRect().max, Vector2(320, 555));
}

TEST_F(UiTest, ElementMovedByItsTransformStaysWhereItWasPut) {
  GameObject& pointer = Element("Pointer", {0, 0}, {20, 20});
  // A centred pivot makes the transform's position the middle of the box, so a 20 by 20 box placed
  // at (300, 400) starts at (290, 390).
  pointer.GetComponent<UiRect>()->pivot = {0.5f, 0.5f};
  ui().Layout();
  pointer.transform().SetPosition({300, 400, 0});  // placed at a screen point
  // A whole frame and another layout follow the move, as a layout that went back to the old
  // anchoredPosition would return the element to the corner.
  Frame();
  ui().Layout();
  EXPECT_EQ(pointer.transform().position(), Vector3(300, 400, 0));
  EXPECT_EQ(pointer.GetComponent<UiRect>()->screenRect().min, Vector2(290, 390));
}

// Later siblings lie over earlier ones and a child lies over its parent. At (45, 45) Front, Child
// and Back overlap; at (20, 20) Front, which starts at 40, is missed. The three full-screen
// elements are each kept out of raycasts in a different way, so (400, 800), which nothing else
// covers, must find nothing.
TEST_F(UiTest, RaycastFindsElementsTopmostFirstWithTheirLayer) {
  GameObject& back = Element("Back", {0, 0}, {300, 300});
  Element("Child", {10, 10}, {50, 50}, &back.transform(), 0);
  Element("Front", {40, 40}, {100, 100});
  GameObject& ghost = Element("Ghost", {0, 0}, {540, 960});
  ghost.GetComponent<UiImage>()->raycastTarget = false;
  GameObject& passThrough = Element("PassThrough", {0, 0}, {540, 960});
  passThrough.AddComponent<UiCanvasGroup>().blocksRaycasts = false;
  GameObject& hidden = Element("Hidden", {0, 0}, {540, 960});
  hidden.SetActive(false);

  EXPECT_EQ(HitNames({45, 45}), (Strings{"Front", "Child", "Back"}));
  EXPECT_EQ(HitNames({20, 20}), (Strings{"Child", "Back"}));
  EXPECT_EQ(HitNames({400, 800}), Strings{});
  std::vector<UiHit> hits = ui().RaycastAll({20, 20});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].layer, 0);
  EXPECT_EQ(hits[1].layer, kUiLayer);
  // The topmost hit here is Child on layer 0, yet the answer is true because of Back beneath it:
  // the question covers the elements below the top one too.
  EXPECT_TRUE(ui().IsOverLayer({20, 20}, kUiLayer));
  EXPECT_FALSE(ui().IsOverLayer({20, 20}, 11));

  // A canvas sorted higher is on top of everything in the first one.
  GameObject& overlayRoot = engine.scene().CreateObject("Overlay");
  overlayRoot.AddComponent<Canvas>().referenceResolution = {540, 960};
  overlayRoot.GetComponent<Canvas>()->sortOrder = 1;
  Element("Popup", {0, 0}, {100, 100}, &overlayRoot.transform());
  EXPECT_EQ(HitNames({45, 45}).front(), "Popup");
}

// The layout is kept between raycasts; whatever changes the interface must show in the next one,
// in the same frame.
TEST_F(UiTest, EveryChangeToTheInterfaceShowsInTheNextRaycast) {
  struct Case {
    const char* change;
    std::function<void(GameObject& box)> make;
    Vector2 probe;  // missed before the change, hit after it (or the other way round)
    bool hitAfter;
  };
  // Each case starts with a box from (0, 0) to (100, 100). Moving it to x 200 makes it cover 250,
  // for example, while halving the reference resolution or doubling the screen gives scale 2 and
  // stretches it to 200, which covers 150. Anchors at the right edge start it at x 540, so 50 is
  // missed.
  const Case cases[] = {
      {"position",
       [](GameObject& b) {
         b.GetComponent<UiRect>()->anchoredPosition = {200, 0};
       },
       {250, 50},
       true},
      {"size",
       [](GameObject& b) {
         b.GetComponent<UiRect>()->sizeDelta = {300, 100};
       },
       {250, 50},
       true},
      {"pivot",
       [](GameObject& b) {
         b.GetComponent<UiRect>()->pivot = {1, 0};
       },
       {50, 50},
       false},
      {"anchors",
       [](GameObject& b) {
         b.GetComponent<UiRect>()->SetAnchors({1, 0}, {1, 0});
       },
       {50, 50},
       false},
      {"moved by its transform",
       [](GameObject& b) {
         b.transform().SetPosition({300, 0, 0});
       },
       {350, 50},
       true},
      {"canvas moved",
       [this](GameObject&) {
         canvas->referenceResolution = {270, 480};
       },
       {150, 150},
       true},
      {"screen size",
       [this](GameObject&) {
         engine.input().screenSize = {1080, 1920};
       },
       {150, 150},
       true},
      {"deactivated", [](GameObject& b) { b.SetActive(false); }, {50, 50}, false},
      {"graphic disabled", [](GameObject& b) { b.GetComponent<UiImage>()->SetEnabled(false); }, {50, 50}, false},
      {"not a target", [](GameObject& b) { b.GetComponent<UiImage>()->raycastTarget = false; }, {50, 50}, false},
      {"group lets rays through",
       [](GameObject& b) { b.AddComponent<UiCanvasGroup>().blocksRaycasts = false; },
       {50, 50},
       false},
      {"re-parented",
       [this](GameObject& b) {
         // Keeping the local values puts the box at (0, 400) on the shelf, so it covers (50, 450).
         // The shelf is only 10 by 10, so the probe cannot hit it instead.
         b.transform().SetParent(&Element("Shelf", {0, 400}, {10, 10}).transform(), false);
       },
       {50, 450},
       true},
      {"destroyed", [this](GameObject& b) { engine.scene().DestroyImmediate(b); }, {50, 50}, false},
  };
  for (const Case& c : cases) {
    GameObject& box = Element("Box", {0, 0}, {100, 100});
    // This raycast also makes the layout that is kept. Without it the second raycast would lay out
    // afresh and could not show that the change was noticed.
    EXPECT_EQ(!HitNames(c.probe).empty(), !c.hitAfter) << c.change << ", before";
    c.make(box);
    EXPECT_EQ(!HitNames(c.probe).empty(), c.hitAfter) << c.change;
    // A leftover box would answer the next case's first probe, so the canvas is emptied, the
    // resolutions go back to scale 1, and a frame runs before the next box is made.
    for (Transform* child : canvas->transform().children()) engine.scene().Destroy(child->gameObject());
    engine.input().screenSize = {540, 960};
    canvas->referenceResolution = {540, 960};
    Frame();
  }

  // What is drawn, too: the colours the graphics and groups give.
  GameObject& box = Element("Tinted", {0, 0}, {100, 100});
  // Lays out again on each call, then reads the first item drawn. That item is the tinted box only
  // while it is the sole graphic on the canvas; an empty list throws from at().
  auto colour = [this] {
    ui().Layout();
    return ui().drawList().at(0).color;
  };
  EXPECT_FLOAT_EQ(colour().g, 1);
  box.GetComponent<UiImage>()->color.g = 0.25f;
  EXPECT_FLOAT_EQ(colour().g, 0.25f);
  box.AddComponent<UiCanvasGroup>().alpha = 0.5f;
  EXPECT_FLOAT_EQ(colour().a, 0.5f);
  // The group's alpha applies to the image's own alpha of 1 and is not accumulated: after 0.5,
  // setting 0.2 gives 0.2 and not 0.1.
  box.GetComponent<UiCanvasGroup>()->alpha = 0.2f;
  EXPECT_FLOAT_EQ(colour().a, 0.2f);
}

// Both elements record into the same list, so an event reaching Under beneath the pad would show
// up in the comparison. The threshold lies between the 8 and 12 pixel moves; once past it, begin
// and the first drag come in the same frame, and on release up comes before end.
TEST_F(UiTest, PressGoesToTheTopmostElementAndDragsBeginPastTenPixels) {
  struct Case {
    const char* name;
    Vector2 moveTo;
    Strings expected;
  };
  const Case cases[] = {
      {"still", {100, 100}, {"Pad:down", "Pad:up"}},
      {"eight pixels", {108, 100}, {"Pad:down", "Pad:up"}},
      {"twelve pixels", {112, 100}, {"Pad:down", "Pad:begin", "Pad:drag", "Pad:up", "Pad:end"}},
  };
  GameObject& under = Element("Under", {0, 0}, {540, 960});
  Record(under);
  GameObject& pad = Element("Pad", {50, 50}, {200, 200});
  Record(pad);
  // Asks the engine for the interface system before the first frame; nothing else in this test
  // does.
  ui();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    engine.input().QueuePress({100, 100});
    Frame();
    engine.input().QueueMove(c.moveTo);
    Frame();
    engine.input().QueueRelease();
    Frame();
    // Enter and exit depend on where the pointer was left by the case before, so they are dropped
    // here and checked in a test of their own.
    std::erase_if(events, [](const std::string& e) { return e.ends_with("enter") || e.ends_with("exit"); });
    EXPECT_EQ(events, c.expected);
  }
}

TEST_F(UiTest, DragFollowsThePointerUntilRelease) {
  GameObject& pad = Element("Pad", {0, 0}, {540, 960});
  std::vector<Vector2> drags;
  auto& trigger = pad.AddComponent<UiEventTrigger>();
  Subscription recordDrags = trigger.drag.AddListener([&](UiPointerEvent& e) { drags.push_back(e.position); });
  ui();
  engine.input().QueuePress({100, 100});
  Frame();
  // The first step is 20 px, enough to begin the drag at once. The second repeats the same point
  // and so must add nothing.
  for (float x : {120.0f, 120.0f, 150.0f}) {
    engine.input().QueueMove({x, 100});
    Frame();
  }
  engine.input().QueueRelease();
  Frame();
  // One drag per frame that moved; a still frame sends none.
  EXPECT_EQ(drags, (std::vector<Vector2>{{120, 100}, {150, 100}}));

  // Handlers that come or go during a drag hear from the next move on, or no more.
  drags.clear();
  std::vector<Vector2> laterDrags;
  engine.input().QueuePress({100, 100});
  Frame();
  engine.input().QueueMove({130, 100});
  Frame();
  // Added after the drag has begun, so it hears the moves to 140 and 150 only if the handlers are
  // not fixed at the press.
  auto& later = pad.AddComponent<UiEventTrigger>();
  Subscription recordLater = later.drag.AddListener([&](UiPointerEvent& e) { laterDrags.push_back(e.position); });
  engine.input().QueueMove({140, 100});
  Frame();
  // The subscription stays alive, so the missing 150 in drags comes from the disabled component
  // and not from a dropped listener.
  trigger.SetEnabled(false);
  engine.input().QueueMove({150, 100});
  Frame();
  engine.input().QueueRelease();
  Frame();
  EXPECT_EQ(drags, (std::vector<Vector2>{{130, 100}, {140, 100}}));
  EXPECT_EQ(laterDrags, (std::vector<Vector2>{{140, 100}, {150, 100}}));
}

TEST_F(UiTest, EnterAndExitFollowTheMouseAndATouchEntersOnlyWhileDown) {
  GameObject& a = Element("A", {0, 0}, {100, 100});
  GameObject& b = Element("B", {200, 0}, {100, 100});
  Record(a);
  Record(b);
  ui();
  // The second point stays inside A and must not repeat its enter; the last is over neither
  // element, so B gets an exit with no enter after it.
  for (Vector2 p : {Vector2{50, 50}, Vector2{60, 50}, Vector2{250, 50}, Vector2{400, 400}}) {
    engine.input().QueueMove(p);
    Frame();
  }
  EXPECT_EQ(events, (Strings{"A:enter", "A:exit", "B:enter", "B:exit"}));

  events.clear();
  // A finger enters on the frame it presses, with enter ahead of down. When it lifts, the pressed
  // element gets up and end first, then the element under the finger gets its exit.
  engine.input().QueuePress({50, 50}, /*touch=*/true);
  Frame();
  engine.input().QueueMove({250, 50});
  Frame();
  engine.input().QueueRelease();
  Frame();
  engine.input().QueueMove({50, 50});  // a lifted finger is over nothing
  Frame();
  // The press stays with A while the finger moves over B.
  EXPECT_EQ(events,
            (Strings{"A:enter", "A:down", "A:exit", "B:enter", "A:begin", "A:drag", "A:up", "A:end", "B:exit"}));
}

// Two triggers on one object hear events in the order they were added, so the first can use the
// press before the second's listener is called.
TEST_F(UiTest, UsedEventStopsLaterHandlersOnTheSameObject) {
  GameObject& pad = Element("Pad", {0, 0}, {540, 960});
  auto& first = pad.AddComponent<UiEventTrigger>();
  auto& second = pad.AddComponent<UiEventTrigger>();
  int secondDowns = 0;
  Subscription useDowns = first.pointerDown.AddListener([](UiPointerEvent& e) { e.Use(); });
  Subscription countDowns = second.pointerDown.AddListener([&](UiPointerEvent&) { ++secondDowns; });
  ui();
  engine.input().QueuePress({10, 10});
  Frame();
  EXPECT_EQ(secondDowns, 0);
}

TEST_F(UiTest, ToggleClickCallsItsHookOnceWithTheNewValue) {
  GameObject& o = Element("Toggle", {0, 0}, {100, 100});
  GameObject& check = Element("Check", {0, 0}, {100, 100}, &o.transform());
  // Check covers the whole toggle; taking it out of raycasts makes the press land on the toggle's
  // own image.
  check.GetComponent<UiImage>()->raycastTarget = false;
  auto& toggle = o.AddComponent<UiToggle>();
  toggle.graphic = check.GetComponent<UiImage>();
  std::vector<bool> heard;
  Subscription listen = toggle.onValueChanged.AddListener([&](bool v) { heard.push_back(v); });
  ui();
  engine.input().QueuePress({50, 50});
  // Press and release are queued for the same frame and must still count as one click. The toggle
  // starts on, so the first value heard is false.
  engine.input().QueueRelease();
  Frame();
  EXPECT_EQ(heard, std::vector<bool>{false});
  EXPECT_FALSE(toggle.isOn);
  EXPECT_FALSE(check.GetComponent<UiImage>()->enabled());
  toggle.SetIsOn(false);  // no change, no call
  EXPECT_EQ(heard.size(), 1u);
  // A release away from the toggle is no click.
  engine.input().QueuePress({50, 50});
  Frame();
  engine.input().QueueRelease({400, 400});
  Frame();
  EXPECT_EQ(heard.size(), 1u);
}

// The slider is the contrast case: the same press must leave its look unchanged. The label covers
// the whole control, so the press lands on the label and still gives the control around it the
// pressed look.
TEST_F(UiTest, AHeldButtonOrToggleLooksPressedUntilReleased) {
  struct Case {
    const char* control;
    bool pressedLook;
  };
  for (const Case& c : {Case{"button", true}, Case{"toggle", true}, Case{"slider", false}}) {
    GameObject& control = Element(c.control, {100, 100}, {200, 100});
    GameObject& label = Element("Label", {0, 0}, {200, 100}, &control.transform());
    if (c.control == std::string("button")) control.AddComponent<UiButton>();
    if (c.control == std::string("toggle")) control.AddComponent<UiToggle>();
    if (c.control == std::string("slider")) control.AddComponent<UiSlider>();
    // Returns a copy of the item, since the resting one is compared after later layouts have
    // rebuilt the list. An object that is not drawn gives a default item.
    auto drawn = [&](const GameObject& o) {
      ui().Layout();
      for (const UiDrawItem& item : ui().drawList())
        if (&item.graphic->gameObject() == &o) return item;
      return UiDrawItem{};
    };
    UiDrawItem restingFace = drawn(control), restingLabel = drawn(label);
    engine.input().QueuePress({150, 150});
    Frame();
    float depth = c.pressedLook ? UiSystem::kPressedDepth : 0;  // the canvas draws 1 px per unit
    float tint = c.pressedLook ? UiSystem::kPressedTint : 1;
    EXPECT_EQ(drawn(control).rect.min.y, restingFace.rect.min.y) << c.control << ": the face stays";
    EXPECT_EQ(drawn(label).rect.min.y, restingLabel.rect.min.y - depth) << c.control << ": what is on it sinks";
    EXPECT_FLOAT_EQ(drawn(control).color.r, tint) << c.control;
    EXPECT_FLOAT_EQ(drawn(label).color.g, tint) << c.control;
    EXPECT_EQ(drawn(label).color.a, 1) << c.control;
    // The label's top edge stands at y 200, so 198 is still on it. Using the sunken drawing for
    // hits would lose this point as soon as the depth passed 2 px.
    EXPECT_EQ(HitNames({150, 198}), (Strings{"Label", c.control})) << "hit where it stands, not where it is drawn";
    engine.input().QueueRelease({150, 150});
    Frame();
    EXPECT_EQ(drawn(label).rect.min.y, restingLabel.rect.min.y) << c.control;
    EXPECT_FLOAT_EQ(drawn(label).color.r, 1) << c.control;
    // The next control goes in the same place, so this one and its label must be gone before it is
    // measured.
    engine.scene().DestroyImmediate(control);
  }
}

TEST_F(UiTest, SliderKeepsItsValueInRange) {
  GameObject& o = Element("Slider", {100, 100}, {200, 20});
  auto& slider = o.AddComponent<UiSlider>();
  slider.minValue = 0.5f;
  slider.maxValue = 2.5f;
  std::vector<float> heard;
  Subscription listen = slider.onValueChanged.AddListener([&](float v) { heard.push_back(v); });
  struct Case {
    float set, expected;
  };
  // NAN fails ordinary comparisons, so it needs handling of its own; here it must end at the
  // minimum, which the case before has already set.
  for (Case c : {Case{1.5f, 1.5f}, Case{9, 2.5f}, Case{-3, 0.5f}, Case{NAN, 0.5f}}) {
    slider.SetValue(c.set);
    EXPECT_FLOAT_EQ(slider.value, c.expected) << c.set;
  }
  EXPECT_EQ(heard, (std::vector<float>{1.5f, 2.5f, 0.5f}));  // the last set changed nothing

  // Pressing a quarter along the bar, then dragging past its end.
  heard.clear();
  ui();
  // The bar runs from x 100 to 300, so 150 is a quarter along: 0.5 + 0.25 * 2 = 1.0. The move to
  // 500 is past the end and stops at 2.5; the release adds no call.
  engine.input().QueuePress({150, 110});
  Frame();
  engine.input().QueueMove({500, 110});
  Frame();
  engine.input().QueueRelease();
  Frame();
  EXPECT_EQ(heard, (std::vector<float>{1.0f, 2.5f}));
  slider.wholeNumbers = true;
  slider.SetValue(1.4f);
  EXPECT_FLOAT_EQ(slider.value, 1.0f);
}

// Stands in for the data loader: object paths resolve at once in the live scene.
class SceneContext : public DecodeContext {
 public:
  explicit SceneContext(Scene& scene) : _scene(scene) {}
  void Error(const DataValue&, std::string message) override { errors.push_back(std::move(message)); }
  // A path that finds nothing leaves assign uncalled and records no error, so a wrong path shows
  // only in what the decoded hook fails to do.
  void ResolveObject(const DataValue& path, std::function<void(GameObject&)> assign) override {
    if (GameObject* o = _scene.Find(path.string)) assign(*o);
  }
  std::shared_ptr<const void> LoadAsset(const TypeInfo&, const DataValue&) override { return nullptr; }
  std::shared_ptr<const Template> LoadTemplate(const DataValue&) override { return nullptr; }
  std::vector<std::string> errors;

 private:
  Scene& _scene;
};

// Looks the fields up in the global registry by the component's own type name, then lets each one
// write into the component. A failed ASSERT leaves only this helper; the calling test carries on.
void DecodeFields(Component& c, const DataValue& fields, SceneContext& ctx) {
  const TypeInfo* type = Registry::Global().Find(c.typeName());
  ASSERT_NE(type, nullptr);
  for (const auto& [name, value] : fields.members) {
    const FieldInfo* field = type->FindField(name);
    ASSERT_NE(field, nullptr) << c.typeName() << "." << name;
    EXPECT_TRUE(field->decode(&c, value, ctx)) << name;
  }
}

TEST_F(UiTest, ElementsAndTheirHooksComeFromData) {
  using V = DataValue;
  SceneContext ctx(engine.scene());
  GameObject& o = Element("Sound", {0, 0}, {100, 100});
  DecodeFields(*o.GetComponent<UiRect>(),
               V::Object({{"anchorMin", V::Array({V::Number(0), V::Number(1)})},
                          {"sizeDelta", V::Array({V::Number(300), V::Number(80)})}}),
               ctx);
  auto& text = o.AddComponent<UiText>();
  DecodeFields(text,
               V::Object({{"text", V::String("LEVEL 1")},
                          {"alignment", V::String("MiddleCenter")},
                          {"color", V::String("#FF000080")},
                          {"raycastTarget", V::Bool(false)}}),
               ctx);
  // Must exist before the hook is decoded, because the context looks the path up at once. The path
  // starts with the name the fixture gives its canvas.
  GameObject& mirror = Element("Mirror", {200, 0}, {100, 100});
  auto& mirrored = mirror.AddComponent<UiToggle>();
  auto& toggle = o.AddComponent<UiToggle>();
  DecodeFields(toggle,
               V::Object({{"isOn", V::Bool(false)},
                          {"onValueChanged", V::Array({V::Object({{"target", V::String("/Canvas/Mirror")},
                                                                  {"operation", V::String("UiToggle.SetIsOn")}})})}}),
               ctx);
  EXPECT_EQ(ctx.errors, Strings{});
  EXPECT_EQ(o.GetComponent<UiRect>()->anchorMin, Vector2(0, 1));
  EXPECT_EQ(text.alignment, TextAlignment::MiddleCenter);
  // The colour's last two hex digits are the alpha: 80 is 128 of 255, about 0.502.
  EXPECT_FLOAT_EQ(text.color.a, 128 / 255.0f);
  EXPECT_FALSE(text.raycastTarget);
  toggle.SetIsOn(true);
  EXPECT_TRUE(mirrored.isOn);
  // Both values are tried, to show that the hook passes the new value on and not a fixed one. The
  // toggle was decoded as off, so the first call was a change too.
  toggle.SetIsOn(false);
  EXPECT_FALSE(mirrored.isOn);
}

}  // namespace
