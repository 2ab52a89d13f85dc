#include "platform/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"

namespace platform {
namespace {

using Calls = std::vector<std::string>;

// Writes every lifecycle call it gets as "name:step".
class Recorder : public Component {
 public:
  Calls* calls = nullptr;
  std::string label;

  void Note(const char* step) { calls->push_back(label + ":" + step); }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnDisable() override { Note("disable"); }
  void OnFirstFrame() override { Note("first"); }
  void OnPhysicsStep() override { Note("physics"); }
  void OnFrame() override { Note("frame"); }
  void OnAfterFrame() override { Note("after"); }
  void OnDestroy() override { Note("destroy"); }
};

Recorder& AddRecorder(GameObject& o, Calls& calls, std::string label) {
  // Added inactive so the fields are set before creation runs.
  bool active = o.activeSelf();
  o.SetActive(false);
  auto& r = o.AddComponent<Recorder>();
  r.calls = &calls;
  r.label = std::move(label);
  o.SetActive(active);
  return r;
}

TEST(Lifecycle, ThreeFramesInPhaseOrder) {
  Calls calls;  // outlives the engine, whose teardown still reports
  Engine engine;
  GameObject& a = engine.scene().CreateObject("A");
  AddRecorder(a, calls, "a");
  GameObject& b = engine.scene().CreateObject("B", &a.transform());
  AddRecorder(b, calls, "b");
  EXPECT_EQ(calls, (Calls{"a:create", "a:enable", "b:create", "b:enable"}));
  calls.clear();

  // 0.02 s frames: exactly one physics step each.
  for (int i = 0; i < 3; ++i) engine.Step(0.02f);
  Calls frame = {"a:physics", "b:physics", "a:frame", "b:frame", "a:after", "b:after"};
  Calls expected = {"a:first", "b:first"};
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(calls, expected);
  calls.clear();

  engine.scene().Destroy(a);
  engine.Step(0.0f);
  // Destruction comes after the frame's steps; children go with the parent.
  EXPECT_EQ(calls,
            (Calls{"a:frame", "b:frame", "a:after", "b:after", "a:disable", "a:destroy", "b:disable", "b:destroy"}));
  EXPECT_EQ(engine.scene().roots().size(), 0u);
}

TEST(Lifecycle, InactiveObjectCreatesOnFirstActivation) {
  Calls calls;  // outlives the engine, whose teardown still reports
  Engine engine;
  GameObject& o = engine.scene().CreateObject("O");
  o.SetActive(false);
  auto& r = o.AddComponent<Recorder>();
  r.calls = &calls;
  r.label = "o";
  engine.Step(0.01f);
  EXPECT_TRUE(calls.empty());
  o.SetActive(true);
  o.SetActive(false);
  o.SetActive(true);
  r.SetEnabled(false);
  EXPECT_EQ(calls, (Calls{"o:create", "o:enable", "o:disable", "o:enable", "o:disable"}));
  calls.clear();
  engine.Step(0.01f);  // disabled: neither first frame nor per-frame
  EXPECT_TRUE(calls.empty());
  r.SetEnabled(true);
  engine.Step(0.01f);
  EXPECT_EQ(calls, (Calls{"o:enable", "o:first", "o:frame", "o:after"}));
}

// Destroys its target during its per-frame step; a later component still sees the target.
class Destroyer : public Component {
 public:
  Ref<GameObject> target;
  void OnFrame() override {
    if (target) scene().Destroy(*target);
  }
};

class Watcher : public Component {
 public:
  Ref<GameObject> target;
  std::vector<bool> seen;
  void OnFrame() override { seen.push_back(static_cast<bool>(target)); }
};

class SelfDeactivator : public Component {
 public:
  int creations = 0;
  void OnCreate() override {
    if (++creations == 1) gameObject().SetActive(false);
  }
};

// A component that switches its own object off in its creation step stops the creation there:
// the components after it are created when the object is next switched on.
TEST(Lifecycle, DeactivatingInCreationStopsTheRestUntilTheNextActivation) {
  Calls calls;
  Engine engine;
  Template tree("T");
  GameObject& root = tree.CreateObject("T", nullptr);
  root.AddComponent<SelfDeactivator>();
  root.AddComponent<Recorder>().calls = &calls;
  root.GetComponent<Recorder>()->label = "next";
  GameObject& copy = engine.scene().Instantiate(tree);
  EXPECT_FALSE(copy.activeSelf());
  EXPECT_EQ(calls, Calls{});
  copy.SetActive(true);
  EXPECT_EQ(copy.GetComponent<SelfDeactivator>()->creations, 1);
  EXPECT_EQ(calls, (Calls{"next:create", "next:enable"}));
}

TEST(Destruction, VisibleUntilEndOfFrameThenGone) {
  Engine engine;
  GameObject& victim = engine.scene().CreateObject("Victim");
  auto& destroyer = engine.scene().CreateObject("D").AddComponent<Destroyer>();
  auto& watcher = engine.scene().CreateObject("W").AddComponent<Watcher>();
  destroyer.target = &victim;
  watcher.target = &victim;
  Ref<GameObject> weak = &victim;
  Ref<Transform> weakTransform = &victim.transform();
  engine.Step(0.016f);
  EXPECT_EQ(watcher.seen, (std::vector<bool>{true}));
  EXPECT_FALSE(weak);
  EXPECT_FALSE(weakTransform);
  EXPECT_EQ(weak.get(), nullptr);
  engine.Step(0.016f);
  EXPECT_EQ(watcher.seen, (std::vector<bool>{true, false}));
}

TEST(Destruction, DelayedAndImmediate) {
  Calls calls;  // outlives the engine, whose teardown still reports
  Engine engine;
  // Due at the end of the frame that reaches the delay, not a frame later: 0.02 s frames, as
  // floats, add up a hair short of 0.1.
  struct Case {
    float frameTime, delay;
    int frames;
  };
  for (Case c : {Case{1.0f / 60, 0.5f, 30}, Case{0.02f, 0.1f, 5}, Case{0.02f, 1.0f, 50}}) {
    GameObject& later = engine.scene().CreateObject("Later");
    AddRecorder(later, calls, "later");
    Ref<GameObject> laterRef = &later;
    engine.scene().Destroy(later, c.delay);
    for (int i = 0; i < c.frames - 1; ++i) engine.Step(c.frameTime);
    EXPECT_TRUE(laterRef) << c.delay;
    engine.Step(c.frameTime);
    EXPECT_FALSE(laterRef) << c.delay;
  }

  GameObject& now = engine.scene().CreateObject("Now");
  Ref<GameObject> nowRef = &now;
  engine.scene().DestroyImmediate(now);
  EXPECT_FALSE(nowRef);
}

// Destroyed objects leave gaps in the scene's list that are closed later: creation order, path
// lookups and later destructions stay right across the gaps and after they close.
TEST(Destruction, ManyObjectsGoInAnyOrderAndTheRestKeepTheirOrder) {
  Engine engine;
  Scene& scene = engine.scene();
  std::vector<GameObject*> made;
  for (int i = 0; i < 12; ++i) made.push_back(&scene.CreateObject("O" + std::to_string(i)));
  scene.CreateObject("Child", &made[3]->transform());
  auto names = [&scene] {
    std::string out;
    for (GameObject* root : scene.roots()) out += root->name + " ";
    return out;
  };
  for (int i : {0, 3, 4, 7, 8, 9, 11}) scene.DestroyImmediate(*made[i]);
  EXPECT_EQ(names(), "O1 O2 O5 O6 O10 ");
  EXPECT_EQ(scene.Find("/O10"), made[10]);
  EXPECT_EQ(scene.Find("/O3/Child"), nullptr);
  engine.Step(Engine::kHeadlessDeltaTime);  // more than half are gone: the gaps close
  GameObject& late = scene.CreateObject("Late");
  scene.Destroy(*made[5]);
  engine.Step(Engine::kHeadlessDeltaTime);
  scene.DestroyImmediate(*made[1]);
  EXPECT_EQ(names(), "O2 O6 O10 Late ");
  EXPECT_EQ(scene.Find("/Late"), &late);
}

TEST(Destruction, StaleIdsNeverResolveToNewObjects) {
  Engine engine;
  Ref<GameObject> old = &engine.scene().CreateObject("Old");
  engine.scene().DestroyImmediate(*old);
  // The slot is reused; the generation tells the two apart.
  GameObject& fresh = engine.scene().CreateObject("Fresh");
  EXPECT_FALSE(old);
  EXPECT_EQ(Ref<GameObject>(&fresh).get(), &fresh);
}

class Linker : public Component {
 public:
  Ref<GameObject> inside;
  Ref<Transform> insideTransform;
  Ref<Linker> self;
  Ref<GameObject> outside;
  std::vector<Ref<GameObject>> list;
  int createdWithParent = 0;
  void OnCreate() override { createdWithParent = transform().parent() ? 1 : 0; }
};

TEST(Instantiate, CopiesTheTreeAndRemapsInsideReferences) {
  Engine engine;
  GameObject& external = engine.scene().CreateObject("External");
  Template tree("Thing");
  GameObject& root = tree.CreateObject("Thing", nullptr);
  GameObject& arm = tree.CreateObject("Arm", &root);
  arm.transform().SetLocalPosition({0, 1, 0});
  arm.tag = "Limb";
  arm.layer = 11;
  auto& link = root.AddComponent<Linker>();
  link.inside = &arm;
  link.insideTransform = &arm.transform();
  link.self = &link;
  link.outside = &external;
  link.list = {&arm, &external};

  GameObject& parent = engine.scene().CreateObject("Parent");
  parent.transform().SetPosition({10, 0, 0});
  GameObject& a = engine.scene().Instantiate(tree, &parent.transform());
  GameObject& b = engine.scene().Instantiate(tree);
  for (GameObject* copy : {&a, &b}) {
    auto* l = copy->GetComponent<Linker>();
    ASSERT_NE(l, nullptr);
    GameObject* copiedArm = &copy->transform().GetChild(0)->gameObject();
    EXPECT_EQ(l->inside.get(), copiedArm);
    EXPECT_EQ(l->insideTransform.get(), &copiedArm->transform());
    EXPECT_EQ(l->self.get(), l);
    EXPECT_EQ(l->outside.get(), &external);
    EXPECT_EQ(l->list[0].get(), copiedArm);
    EXPECT_EQ(l->list[1].get(), &external);
    EXPECT_EQ(copiedArm->tag, "Limb");
    EXPECT_EQ(copiedArm->layer, 11);
  }
  EXPECT_EQ(a.GetComponent<Linker>()->createdWithParent, 1);  // placed before creation runs
  EXPECT_EQ(a.transform().GetChild(0)->position(), (Vector3{10, 1, 0}));
  // The template itself is untouched.
  EXPECT_EQ(link.inside.get(), &arm);
  EXPECT_TRUE(root.isTemplate());
}

TEST(Instantiate, CreationOfAnActiveCopyRunsInsideTheCall) {
  Calls calls;  // outlives the engine, whose teardown still reports
  Engine engine;
  Template tree("P");
  GameObject& root = tree.CreateObject("P", nullptr);
  GameObject& child = tree.CreateObject("C", &root);
  GameObject& hidden = tree.CreateObject("H", &root);
  hidden.SetActive(false);
  for (auto [o, label] : {std::pair{&root, "root"}, {&child, "child"}, {&hidden, "hidden"}}) {
    auto& r = o->AddComponent<Recorder>();
    r.calls = &calls;
    r.label = label;
  }
  EXPECT_TRUE(calls.empty());  // templates never run
  engine.scene().Instantiate(tree);
  EXPECT_EQ(calls, (Calls{"root:create", "root:enable", "child:create", "child:enable"}));
}

TEST(Transform, WorldPlacementAndReparenting) {
  Engine engine;
  GameObject& parent = engine.scene().CreateObject("Parent");
  GameObject& child = engine.scene().CreateObject("Child", &parent.transform());
  parent.transform().SetPosition({1, 0, 0});
  parent.transform().SetRotation(Quaternion::Euler(0, 90, 0));
  parent.transform().SetLocalScale({2, 2, 2});
  child.transform().SetLocalPosition({0, 0, 1});
  EXPECT_EQ(child.transform().position(), (Vector3{3, 0, 0}));
  EXPECT_EQ(child.transform().forward(), Vector3::right());

  child.transform().SetParent(nullptr);  // keeps the world placement
  EXPECT_EQ(child.transform().position(), (Vector3{3, 0, 0}));
  EXPECT_EQ(child.transform().localScale(), (Vector3{2, 2, 2}));
  child.transform().SetParent(&parent.transform(), false);  // keeps the local placement
  EXPECT_EQ(child.transform().localPosition(), (Vector3{3, 0, 0}));
  EXPECT_EQ(child.transform().InverseTransformPoint(child.transform().TransformPoint({1, 2, 3})), (Vector3{1, 2, 3}));
  // A cycle is refused.
  parent.transform().SetParent(&child.transform());
  EXPECT_EQ(parent.transform().parent(), nullptr);
  EXPECT_EQ(engine.scene().Find("/Parent/Child"), &child);
  EXPECT_EQ(parent.transform().Find("Child"), &child.transform());
}

TEST(Transform, AMoveOrAReparentReachesEverythingBelow) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject& moved = scene.CreateObject("Moved");
  GameObject& still = scene.CreateObject("Still");
  GameObject& child = scene.CreateObject("Child", &moved.transform());
  GameObject& grandchild = scene.CreateObject("Grandchild", &child.transform());
  grandchild.transform().SetLocalPosition({0, 0, 1});
  for (int i = 0; i <= 4; ++i) moved.transform().SetPosition({float(i), 0, 0});
  const Transform& below = grandchild.transform();
  EXPECT_EQ(below.position(), (Vector3{4, 0, 1}));
  uint64_t seen = below.version();

  moved.transform().SetPosition({10, 0, 0});
  EXPECT_GT(below.version(), seen);
  EXPECT_EQ(below.position(), (Vector3{10, 0, 1}));
  seen = below.version();

  // The new parent has moved less often than the old one: versions below must still grow.
  child.transform().SetParent(&still.transform(), false);
  EXPECT_GT(below.version(), seen);
  EXPECT_EQ(below.position(), (Vector3{0, 0, 1}));
}

TEST(Transform, ParentingUnderAnInactiveObjectDeactivates) {
  Calls calls;  // outlives the engine, whose teardown still reports
  Engine engine;
  GameObject& off = engine.scene().CreateObject("Off");
  off.SetActive(false);
  GameObject& o = engine.scene().CreateObject("O");
  AddRecorder(o, calls, "o");
  calls.clear();
  o.transform().SetParent(&off.transform());
  EXPECT_FALSE(o.activeInHierarchy());
  EXPECT_EQ(calls, (Calls{"o:disable"}));
}

class Marker : public Component {};
class SpecialMarker : public Marker {};

TEST(Queries, FindFirstActiveAndHierarchyLookups) {
  Engine engine;
  GameObject& root = engine.scene().CreateObject("Root");
  GameObject& hidden = engine.scene().CreateObject("Hidden", &root.transform());
  auto& hiddenMarker = hidden.AddComponent<Marker>();
  hidden.SetActive(false);
  GameObject& leaf = engine.scene().CreateObject("Leaf", &root.transform());
  auto& special = leaf.AddComponent<SpecialMarker>();

  EXPECT_EQ(engine.scene().FindFirst<Marker>(), &special);
  EXPECT_EQ(leaf.GetComponentInParent<Marker>(), &special);
  EXPECT_EQ(root.GetComponentInParent<Marker>(), nullptr);
  EXPECT_EQ(root.GetComponentsInChildren<Marker>().size(), 1u);
  EXPECT_EQ(root.GetComponentsInChildren<Marker>(true).size(), 2u);
  EXPECT_EQ(root.GetComponentsInChildren<Marker>(true).front(), &hiddenMarker);
  leaf.SetActive(false);
  EXPECT_EQ(engine.scene().FindFirst<Marker>(), nullptr);
}

// An interface that components implement besides Component: the scene finds it as it finds a class.
class Shiny {
 public:
  virtual ~Shiny() = default;
  int shine = 0;
};
class ShinyMarker : public Marker, public Shiny {};
class ShinyLamp : public Component, public Shiny {};

template <class T>
T& Add(Scene& scene) {
  return scene.CreateObject("Holder").AddComponent<T>();
}

// The scene keeps a list per type asked for, from the components there are at the first question
// and from every one created after it; destroyed ones leave it.
TEST(Queries, FindAllKeepsCreationOrderForClassesAndInterfaces) {
  Engine engine;
  Scene& scene = engine.scene();
  EXPECT_TRUE(scene.FindAll<Marker>().empty());  // asked before there is any
  auto& plain = Add<Marker>(scene);
  auto& lamp = Add<ShinyLamp>(scene);
  auto& shinyMarker = Add<ShinyMarker>(scene);
  // The interface's list is made now, from what is there; then more come.
  EXPECT_EQ(scene.FindAll<Shiny>(), (std::vector<Shiny*>{&lamp, &shinyMarker}));
  auto& special = Add<SpecialMarker>(scene);
  auto& secondLamp = Add<ShinyLamp>(scene);

  EXPECT_EQ(scene.FindAll<Marker>(), (std::vector<Marker*>{&plain, &shinyMarker, &special}));
  std::vector<Shiny*> shiny = scene.FindAll<Shiny>();
  EXPECT_EQ(shiny, (std::vector<Shiny*>{&lamp, &shinyMarker, &secondLamp}));
  shiny[1]->shine = 3;  // the pointer is the interface part of the object, not its start
  EXPECT_EQ(shinyMarker.shine, 3);
  EXPECT_EQ(scene.FindFirst<Shiny>(), &lamp);

  lamp.SetEnabled(false);
  shinyMarker.gameObject().SetActive(false);
  EXPECT_EQ(scene.FindFirst<Shiny>(), &secondLamp);
  lamp.SetEnabled(true);
  EXPECT_EQ(scene.FindFirst<Shiny>(), &lamp);

  // Many come and go: the survivors keep their order and every newcomer is found.
  scene.DestroyImmediate(lamp.gameObject());
  std::vector<Shiny*> expected{&secondLamp};
  for (int i = 0; i < 100; ++i) {
    ShinyLamp& more = Add<ShinyLamp>(scene);
    if (i % 3) {
      scene.DestroyImmediate(more.gameObject());
    } else {
      expected.push_back(&more);
    }
  }
  EXPECT_EQ(scene.FindAll<Shiny>(), expected);
  EXPECT_EQ(scene.FindAll<Marker>(), (std::vector<Marker*>{&plain, &special}));

  // Another engine's scene has lists of its own.
  Engine other;
  EXPECT_EQ(other.scene().FindFirst<Shiny>(), nullptr);
}

}  // namespace
}  // namespace platform
