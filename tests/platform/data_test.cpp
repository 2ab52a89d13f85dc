/*
 * Loads JSON object trees, assets and layer tables into engine objects and compares both the
 * result and the exact error text. The types at the top are registered through the SLING_ macros,
 * which give the loader their field names, limits, checks and operations; the JSON in the tests
 * then uses those names. DataTest loads text from memory, with the resources it refers to added by
 * hand, while DataFoldersTest writes real files and goes through the folder search, the resource
 * cache and CheckFile. The layer table is global rather than part of an engine, so a table loaded
 * in one test outlives that test's engine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/curve.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/resources.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

enum class Mood { Calm, Angry };

// Used only as a list element, so its marker shows that references inside a list are resolved and
// moved into each copy as well. A field the file leaves out keeps its default: the second waypoint
// in kRigFile has no wait and stays at 0.
struct Waypoint {
  Vector3 point;
  float wait = 0;  // [Units: s]
  Ref<GameObject> marker;
  std::vector<int> codes;
};

struct Offset {
  Vector3 offset;
  Vector3 look;  // [Units: degrees]
};

// Keeps a mark of every call so that a test can tell which hook entries ran and with what. HitBy
// appends rather than overwrites, so the order of the calls shows too. Only the operations are
// registered, which means a file can wire hooks to this type but cannot set its members.
class Target : public Component {
 public:
  int hits = 0;
  std::vector<float> values;
  Ref<Transform> pointed;
  void Hit() { ++hits; }
  void HitBy(float value) { values.push_back(value); }
  void Point(Ref<Transform> at) { pointed = at; }
};

// Has one field for each kind of value the loader reads. The defaults differ from what kRigFile
// writes, so a field the loader skipped would show up as a failed comparison; a field added here
// needs its line in the registration below and a value in that file.
class Rig : public Component {
 public:
  int count = 0;
  float speed = 0;
  double precise = 0;
  bool flag = false;
  std::string label;
  Vector2 size;
  Vector3 where;
  Quaternion turn;
  Color tint;
  Mood mood = Mood::Calm;
  std::vector<Waypoint> waypoints;
  Ref<GameObject> door;
  Ref<Target> target;
  Ref<Transform> self;
  std::shared_ptr<const Template> spawn;
  std::shared_ptr<const Offset> offset;
  Curve path;
  LayerMask mask;
  EventHook<> onGo;
  EventHook<float> onValue;
  int goes = 0;
  // Counts before it invokes, so a call whose hook is then cut for nesting too deep is still
  // counted. The loop test relies on this for its total.
  void Go() {
    ++goes;
    onGo.Invoke();
  }
};

// Passes a call on to whatever its hook is wired to, and says so when registered.
class Relay : public Component {
 public:
  EventHook<> passed;
  void Pass() { passed.Invoke(); }
};

// Rules beyond the field types: limits, a rule on a record in a list, a required reference,
// and a derived type that keeps its base's rules.
struct GateSpan {
  float from = 0;
  float to = 1;
};

class Gate : public Component {
 public:
  // The defaults of bolts and width lie within their limits, so a file may leave both out. The
  // hinge starts out empty and has no such default, so a file that does not name one fails the
  // type's check.
  int bolts = 1;
  float width = 1;
  std::vector<GateSpan> spans;
  Ref<Transform> hinge;
};

// Adds nothing of its own: fields, limits and check come through Base<Gate>, while error paths
// carry the derived name, as in components.WideGate.hinge.
class WideGate : public Gate {};

// A limit on each kind of number field, kept whether a file writes the field or leaves it at
// its default (a gap of 0 is none).
struct Picket {
  float height = 1;
};

class Fence : public Component {
 public:
  int posts = 2;
  double tension = 0.5;
  Vector3 extent{1, 1, 1};
  std::vector<Picket> pickets;
  // The default lies outside the field's own limit, Above(0), so a file with a Fence must write a
  // gap. That is why the other Fence cases below carry "gap": 0.1, which keeps this error out of
  // theirs.
  float gap = 0;
};

class LongFence : public Fence {};

}  // namespace

// The order of the values here is the order in which the error for an unknown value lists them:
// "one of: Calm, Angry".
SLING_ENUM(Mood, Mood) { type.Value("Calm", Mood::Calm).Value("Angry", Mood::Angry); }
SLING_RECORD(Waypoint, Waypoint) {
  type.Field("point", &Waypoint::point)
      .Field("wait", &Waypoint::wait)
      .Field("marker", &Waypoint::marker)
      .Field("codes", &Waypoint::codes);
}
// Registered as an asset, so an Offset can live in a file of its own with a "type" key and be
// shared by reference, where a record is written out in place.
SLING_ASSET(Offset, Offset) { type.Field("offset", &Offset::offset).Field("look", &Offset::look); }
SLING_COMPONENT(Target) {
  type.Operation("Hit", &Target::Hit).Operation("HitBy", &Target::HitBy).Operation("Point", &Target::Point);
}
SLING_COMPONENT(Rig) {
  type.Field("count", &Rig::count)
      .Field("speed", &Rig::speed)
      .Field("precise", &Rig::precise)
      .Field("flag", &Rig::flag)
      .Field("label", &Rig::label)
      .Field("size", &Rig::size)
      .Field("where", &Rig::where)
      .Field("turn", &Rig::turn)
      .Field("tint", &Rig::tint)
      .Field("mood", &Rig::mood)
      .Field("waypoints", &Rig::waypoints)
      .Field("door", &Rig::door)
      .Field("target", &Rig::target)
      .Field("self", &Rig::self)
      .Field("spawn", &Rig::spawn)
      .Field("offset", &Rig::offset)
      .Field("path", &Rig::path)
      .Field("mask", &Rig::mask)
      .Field("onGo", &Rig::onGo)
      .Field("onValue", &Rig::onValue)
      .Operation("Go", &Rig::Go);
}

SLING_COMPONENT(Relay) {
  // The invokes list tells the loader which hook field this operation fires. With it the loader
  // can follow a wiring from hook to operation to the next hook and refuse a loop on load. Rig
  // registers Go without such a list, so a loop through Rig.Go loads and is only cut when it runs.
  type.Field("passed", &Relay::passed).Operation("Pass", &Relay::Pass, {.invokes = {"passed"}});
}

SLING_RECORD(GateSpan, GateSpan) {
  type.Field("from", &GateSpan::from).Field("to", &GateSpan::to).Check([](const GateSpan& span, DataCheck& check) {
    // A span of no length passes, as only to < from is refused. The name given to Error is
    // appended to the record's own path, so the second span of a gate reports as
    // components.Gate.spans[1].to.
    if (span.to < span.from) check.Error("to", "the span ends before it starts");
  });
}
SLING_COMPONENT(Gate) {
  // The limits are tested on the value the object ends up with, whether a file wrote it or not.
  // Both ends of InRange belong to the range, so a width of 4 is kept and 4.5 is refused.
  type.Field("bolts", &Gate::bolts, {.limit = AtLeast(1)})
      .Field("width", &Gate::width, {.limit = InRange(0.5, 4)})
      .Field("spans", &Gate::spans)
      .Field("hinge", &Gate::hinge)
      .Check([](const Gate& gate, DataCheck& check) {
        // This depends on checks running after references are resolved. A hinge that names an
        // object further down the file, such as "Post", would still be empty if the check ran
        // while the component was being read.
        if (!gate.hinge.get()) check.Error("hinge", "a gate needs its hinge");
      });
}
SLING_COMPONENT(WideGate) { type.Base<Gate>(); }
SLING_RECORD(Picket, Picket) { type.Field("height", &Picket::height, {.limit = InRange(0.5, 3)}); }
SLING_COMPONENT(Fence) {
  // For a vector the limit holds for each coordinate: [1, -1, 1] is refused because of its middle
  // one, and the message prints the whole vector. Above(0) leaves out 0 itself, where AtLeast(2)
  // accepts 2.
  type.Field("posts", &Fence::posts, {.limit = AtLeast(2)})
      .Field("tension", &Fence::tension, {.limit = InRange(0, 1)})
      .Field("extent", &Fence::extent, {.limit = Above(0)})
      .Field("pickets", &Fence::pickets)
      .Field("gap", &Fence::gap, {.limit = Above(0)});
}
SLING_COMPONENT(LongFence) { type.Base<Fence>(); }
SLING_TEMPLATE_CHECK(Gated, "Gated/") {
  // The check goes by the folder in the resource path, so it applies to Gated/Bare and not to
  // Open/Bare with the same content. The empty field name makes the error point at the object
  // alone, with no field part after "/Bare".
  if (!root.GetComponent<Gate>()) check.Error("", "a gated template needs a Gate on its root");
}

namespace {

class DataTest : public ::testing::Test {
 protected:
  // The two resources are added under the very paths that kRigFile names, so its spawn and offset
  // fields resolve without a data folder on disk. Paths that were not added, such as
  // Templates/None, give the "no template" and "no asset" errors.
  DataTest() {
    engine.log().SetEcho(false);
    auto spawn = std::make_shared<Template>("Spawn");
    spawn->CreateObject("Spawned", nullptr);
    resources().Add("Templates/Spawn", spawn);
    resources().AddAsset("CameraOffsetDatas/center", std::make_shared<const Offset>(Offset{{1, 2, 3}, {0, 90, 0}}));
  }
  ResourceLoader& resources() { return engine.Service<ResourceLoader>(); }

  // Reads the text as if it came from t.json, which is why the expected messages begin with
  // "t.json:" and a line number. The errors are cleared first, so FirstError speaks of the latest
  // load and a test may call this many times. Returns null when the file has an error.
  std::shared_ptr<const Template> Load(std::string_view text) {
    errors.clear();
    return LoadTemplateText(text, "t.json", &resources(), errors);
  }
  std::string FirstError() const { return errors.empty() ? "(no error)" : errors.front().ToString(); }

  Engine engine;
  std::vector<DataError> errors;
};

// Also covers the different spellings the loader takes: a layer by name or by number, a reference
// as a child's name, as "./Target", as "." or from the top as "/Rig/Target", and an asset path
// with the "asset:" prefix, which may be left out. Target is disabled to show that hooks still
// reach a disabled component.
constexpr std::string_view kRigFile = R"json(
// Every kind of field, with comments.
{
  "name": "Rig", "tag": "Player", "layer": "Enemy", "position": [1, 2, 3], "rotation": [0, 90, 0],
  "scale": [2, 2, 2],
  "components": [{
    "type": "Rig",
    "count": 3, "speed": 2.5, "precise": 0.125, "flag": true, "label": "hello",
    "size": [4, 5], "where": [6, 7, 8], "turn": [0, 0, 90], "tint": "#FF000080", "mood": "Angry",
    "waypoints": [
      {"point": [1, 0, 0], "wait": 0.5, "marker": "Door", "codes": [7, 8]},
      {"point": [2, 0, 0], "marker": "/Rig/Target"}
    ],
    "door": "Door", "target": "./Target", "self": ".",
    "spawn": "Templates/Spawn", "offset": "asset:CameraOffsetDatas/center",
    "path": {"keys": [[2, 4, 0, 0], [0, 0, 0, 1]]}, "mask": ["Enemy", "Head"],
    /* hooks: a plain call, a fixed number, a fixed reference, and the hook's own argument */
    "onGo": [
      {"target": "Target", "operation": "Target.Hit"},
      {"target": "Target", "operation": "Target.HitBy", "argument": 2.5},
      {"target": "Target", "operation": "Target.Point", "argument": "Door"},
      {"target": "Door", "operation": "SetActive", "argument": false}
    ],
    "onValue": [{"target": "Target", "operation": "Target.HitBy"}]
  }],
  "children": [
    {"name": "Door", "layer": 19, "active": true},
    {"name": "Target", "components": [{"type": "Target", "enabled": false}]}
  ]
}
)json";

TEST_F(DataTest, EveryKindOfFieldLoadsAndInstancesKeepTheirReferencesInside) {
  auto tree = Load(kRigFile);
  ASSERT_TRUE(tree) << FirstError();
  // The template is named after the file, t.json, and not after its root object, which is called
  // Rig.
  EXPECT_EQ(tree->name(), "t");

  GameObject* copies[2];
  // Both copies are made before either is looked at. The first copy's hooks then run while the
  // second exists, so a call that went to the wrong copy would leave the second with two hits
  // instead of one.
  for (GameObject*& copy : copies) copy = &engine.scene().Instantiate(*tree);
  for (GameObject* copy : copies) {
    Rig& rig = *copy->GetComponent<Rig>();
    GameObject* door = copy->transform().Find("Door") ? &copy->transform().Find("Door")->gameObject() : nullptr;
    GameObject& targetObject = copy->transform().Find("Target")->gameObject();
    ASSERT_TRUE(door);
    EXPECT_EQ(copy->tag, "Player");
    // "Enemy" is layer 11 in the table. The door below gives its layer as the plain number 19,
    // which is the layer named Head.
    EXPECT_EQ(copy->layer, 11);
    EXPECT_EQ(door->layer, 19);
    EXPECT_EQ(copy->transform().localPosition(), Vector3(1, 2, 3));
    EXPECT_NEAR(copy->transform().localEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(copy->transform().localScale(), Vector3(2, 2, 2));
    EXPECT_EQ(rig.count, 3);
    EXPECT_FLOAT_EQ(rig.speed, 2.5f);
    EXPECT_DOUBLE_EQ(rig.precise, 0.125);
    EXPECT_TRUE(rig.flag);
    EXPECT_EQ(rig.label, "hello");
    EXPECT_EQ(rig.size, Vector2(4, 5));
    EXPECT_EQ(rig.where, Vector3(6, 7, 8));
    EXPECT_NEAR(rig.turn.eulerAngles().z, 90, 1e-3);
    EXPECT_FLOAT_EQ(rig.tint.r, 1);
    // The last two digits of "#FF000080" are the alpha: hexadecimal 80 is 128, so 128 / 255, about
    // 0.502.
    EXPECT_NEAR(rig.tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(rig.mood, Mood::Angry);
    ASSERT_EQ(rig.waypoints.size(), 2u);
    EXPECT_FLOAT_EQ(rig.waypoints[0].wait, 0.5f);
    EXPECT_EQ(rig.waypoints[0].codes, (std::vector<int>{7, 8}));
    EXPECT_EQ(rig.waypoints[1].point, Vector3(2, 0, 0));
    // References point inside this copy, not at the template or the other copy.
    EXPECT_EQ(rig.door.get(), door);
    EXPECT_EQ(rig.waypoints[0].marker.get(), door);
    EXPECT_EQ(rig.waypoints[1].marker.get(), &targetObject);
    EXPECT_EQ(rig.self.get(), &copy->transform());
    Target* target = targetObject.GetComponent<Target>();
    EXPECT_EQ(rig.target.get(), target);
    EXPECT_FALSE(target->enabled());
    ASSERT_TRUE(rig.spawn);
    EXPECT_EQ(rig.spawn->root().name, "Spawned");
    ASSERT_TRUE(rig.offset);
    EXPECT_EQ(rig.offset->offset, Vector3(1, 2, 3));
    EXPECT_EQ(rig.path.lastKeyTime(), 2);
    // Halfway between the keys at times 0 and 2 the values 0 and 4 alone would give 2. The slope
    // of 1 leaving the first key adds 0.125 * 1 * 2 = 0.25, hence 2.25. With the tangents dropped
    // the result would be 2.
    EXPECT_NEAR(rig.path.Evaluate(1), 2.25f, 1e-5f);  // keys written out of order, tangents kept
    // Layer names in a mask become bits: Enemy sets bit 11 and Head bit 19.
    EXPECT_EQ(rig.mask, (LayerMask{(1u << 11) | (1u << 19)}));

    // onGo runs its four entries in turn: a hit, HitBy with the fixed 2.5, Point with the door,
    // and SetActive(false) on the door. The entry of onValue has no argument of its own, so it
    // passes on the 7 it was invoked with, and values ends as {2.5, 7}.
    rig.onGo.Invoke();
    rig.onValue.Invoke(7);
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(target->values, (std::vector<float>{2.5f, 7}));
    EXPECT_EQ(target->pointed.get(), &door->transform());
    EXPECT_FALSE(door->activeSelf());
  }
  // The template itself is untouched by its copies' hooks.
  EXPECT_TRUE(tree->root().transform().Find("Door")->gameObject().activeSelf());
  EXPECT_EQ(tree->root().transform().Find("Target")->gameObject().GetComponent<Target>()->hits, 0);
}

TEST_F(DataTest, SceneFilesLoadIntoTheLiveSceneWithReferencesAcrossTrees) {
  // A refers to /B/T, which comes later in the text and under another root, so the references can
  // only be resolved once the whole file has been read. A component reference names the object,
  // and the field's type picks the Target on it.
  constexpr std::string_view scene = R"json([
    {"name": "A", "components": [{"type": "Rig", "target": "/B/T", "onGo": [{"target": "/B/T", "operation": "Target.Hit"}]}]},
    {"name": "B", "children": [{"name": "T", "components": [{"type": "Target"}]}]}
  ])json";
  auto roots = LoadSceneText(engine, scene, "scene.json", errors);
  ASSERT_EQ(roots.size(), 2u) << FirstError();
  GameObject* a = engine.scene().Find("/A");
  GameObject* t = engine.scene().Find("/B/T");
  ASSERT_TRUE(a && t);
  EXPECT_EQ(a->GetComponent<Rig>()->target.get(), t->GetComponent<Target>());
  a->GetComponent<Rig>()->onGo.Invoke();
  EXPECT_EQ(t->GetComponent<Target>()->hits, 1);

  // One bad reference and nothing of the file is added.
  auto none = LoadSceneText(engine, R"json([{"name": "C", "components": [{"type": "Rig", "door": "/D"}]}])json",
                            "bad.json", errors);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(engine.scene().Find("/C"), nullptr);
}

// A hook that reaches itself (twice, so that a cut retried at every level would take 2^16
// calls) is cut at the nesting bound with one error naming the copy's object and the field.
TEST_F(DataTest, AHookThatReachesItselfIsCutWithAnErrorNamingItsObjectAndField) {
  // Loads without an error although the wiring is a loop, because Rig.Go does not declare that it
  // invokes onGo. That leaves the cut at run time as the thing under test.
  auto tree = Load(R"({"name": "Loop", "components": [{"type": "Rig", "onGo": [
    {"target": ".", "operation": "Rig.Go"}, {"target": ".", "operation": "Rig.Go"}]}]})");
  ASSERT_TRUE(tree) << FirstError();
  GameObject& copy = engine.scene().Instantiate(*tree);
  // The new name tells the copy from its template in the message, which must say '/Copy' and not
  // '/Loop'.
  copy.name = "Copy";
  std::vector<std::string> logged;
  Subscription logging = engine.log().AddListener([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) logged.emplace_back(text);
  });
  Rig& rig = *copy.GetComponent<Rig>();
  for (int run = 1; run <= 2; ++run) {  // the bound counts afresh for the next outermost call
    rig.goes = 0;
    rig.Go();
    // With a bound of 16 this is 33: one call from the test, and two entries at each of the 16
    // levels that run. Once the bound is hit, the second entry at each level still calls Go, but
    // the hook behind that call is skipped without another error, so a run logs one line.
    EXPECT_EQ(rig.goes, 2 * kMaxHookNesting + 1);  // the entries of every level run; no hook past the cut
    ASSERT_EQ(logged.size(), static_cast<size_t>(run));
    EXPECT_EQ(logged.back(),
              "hooks nested 16 deep at '/Copy' components.Rig.onGo (a hook that reaches itself?); "
              "the nested call is skipped");
  }
  engine.Step(Engine::kHeadlessDeltaTime);
  // The hooks ran on the copy alone, so the template's own counter has not moved.
  EXPECT_EQ(tree->root().GetComponent<Rig>()->goes, 0);
}

// Relays whose hooks call one another: a wiring that leads back to its own hook, which a run
// would cut, is refused on load at every hook on the loop; a chain that ends is not.
TEST_F(DataTest, AHookThatLeadsBackToItselfIsRefusedOnLoad) {
  const std::string loop = R"({"name": "Loop", "components": [{"type": "Relay", "passed": [
    {"target": "B", "operation": "Relay.Pass"}]}], "children": [{"name": "B", "components": [{"type": "Relay",
    "passed": [{"target": "/Loop", "operation": "Relay.Pass"}, {"target": "C", "operation": "Target.Hit"}]}]},
    {"name": "C", "components": [{"type": "Target"}]}]})";
  EXPECT_FALSE(Load(loop));
  std::vector<std::string> reported;
  for (const DataError& e : errors) reported.push_back(e.ToString());
  const std::string cut = "; a run cuts such a loop 16 hooks deep and skips the calls past the cut";
  EXPECT_EQ(reported,
            (std::vector<std::string>{
                "t.json:1: /Loop: components.Relay.passed: the hook reaches itself: its entry calls Relay.Pass on "
                "'/Loop/B', which invokes passed, whose entry calls Relay.Pass on '/Loop', which invokes passed" +
                    cut,
                "t.json:3: /Loop/B: components.Relay.passed: the hook reaches itself: its entry calls Relay.Pass on "
                "'/Loop', which invokes passed, whose entry calls Relay.Pass on '/Loop/B', which invokes passed" +
                    cut}));
  std::string chain = loop;
  // Takes out the one entry that leads back, which leaves Loop to B to C. The searched text must
  // match the wiring above to the last space: if it is not found, replace throws instead of
  // leaving the loop in place.
  chain.replace(chain.find(R"({"target": "/Loop", "operation": "Relay.Pass"}, )"),
                std::string_view(R"({"target": "/Loop", "operation": "Relay.Pass"}, )").size(), "");
  EXPECT_TRUE(Load(chain)) << FirstError();
}

struct BrokenCase {
  const char* what;
  const char* text;
  const char* message;
};

// A message reads file:line, then the object's path, then the field's path, then what is wrong.
// The line is that of the faulty key or value, which is why some texts break before it. Errors
// found before the object has a usable name carry no object path.
TEST_F(DataTest, BrokenFilesSayExactlyWhatIsWrongAndWhere) {
  // Numbers such as 1e999 and 2e308 are beyond the range of a double, and the messages quote them
  // as the file writes them. In the last case the brackets are never closed: the error speaks of
  // the depth and not of the missing end, so the bound of 64 levels holds while the text is still
  // being parsed.
  const BrokenCase cases[] = {
      {"malformed json", "{\n  \"name\": \"A\",\n}",
       "t.json:3: syntax error while parsing object key - unexpected '}'; expected string literal"},
      {"unterminated", "{\"name\": \"A\"",
       "t.json:1: syntax error while parsing object - unexpected end of input; expected '}'"},
      {"duplicate key", "{\"name\": \"A\",\n \"name\": \"B\"}", "t.json:2: duplicate key 'name'"},
      {"list of roots", "[{\"name\": \"A\"}]", "t.json:1: a template is one object tree, not a list of 1"},
      {"no name", "{\"tag\": \"x\"}", "t.json:1: an object needs a \"name\""},
      {"bad name", "{\"name\": \"a/b\"}",
       "t.json:1: name: 'a/b' cannot be an object name (empty, '.', '..' or with '/')"},
      {"unknown object key", "{\"name\": \"A\",\n \"postion\": [0, 0, 0]}",
       "t.json:2: /A: postion: unknown key 'postion' of an object (name, template, tag, layer, active, position, "
       "rotation, scale, children, components)"},
      {"unknown layer", "{\"name\": \"A\", \"layer\": \"Enmy\"}",
       "t.json:1: /A: layer: unknown layer 'Enmy' (layers are named in layers.json)"},
      {"layer out of range", "{\"name\": \"A\", \"layer\": 32}", "t.json:1: /A: layer: layer 32 is outside 0..31"},
      {"vector too short", "{\"name\": \"A\",\n \"position\": [1, 2]}",
       "t.json:2: /A: position: expected 3 numbers, found 2"},
      {"unknown component", "{\"name\": \"A\", \"components\": [{\"type\": \"Rg\"}]}",
       "t.json:1: /A: components: unknown component type 'Rg' (did you mean 'Rig'?)"},
      {"component without type", "{\"name\": \"A\", \"components\": [{\"count\": 1}]}",
       "t.json:1: /A: components: a component needs its \"type\""},
      {"record as component", "{\"name\": \"A\", \"components\": [{\"type\": \"Waypoint\"}]}",
       "t.json:1: /A: components: 'Waypoint' is not a component type"},
      {"unknown field", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\",\n \"cout\": 1}]}",
       "t.json:2: /A: components.Rig: Rig has no field 'cout' (did you mean 'count'?)"},
      {"wrong type", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\",\n \"speed\": \"fast\"}]}",
       "t.json:2: /A: components.Rig.speed: expected a number, found a string"},
      {"fraction for int", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"count\": 1.5}]}",
       "t.json:1: /A: components.Rig.count: expected a whole number, found 1.500000"},
      {"a number beyond range", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\",\n \"speed\": 1e999}]}",
       "t.json:2: /A: components.Rig.speed: 1e999 is too large for this field"},
      {"a negative one for a double", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"precise\": -1E+400}]}",
       "t.json:1: /A: components.Rig.precise: -1E+400 is too large for this field"},
      {"one for a whole number", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"count\": 2e308}]}",
       "t.json:1: /A: components.Rig.count: expected a whole number, found 2e308"},
      {"one in a vector after another", "{\"name\": \"A\", \"position\": [1e999,\n 0, -9e999]}",
       "t.json:1: /A: position: 1e999 is too large for this field"},
      {"unknown enum value", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"mood\": \"Happy\"}]}",
       "t.json:1: /A: components.Rig.mood: unknown Mood value 'Happy' (one of: Calm, Angry)"},
      {"bad colour", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"tint\": \"red\"}]}",
       "t.json:1: /A: components.Rig.tint: expected a colour as \"#RRGGBB\" or \"#RRGGBBAA\", found 'red'"},
      {"record field", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"waypoints\": [{},\n {\"wiat\": 1}]}]}",
       "t.json:2: /A: components.Rig.waypoints[1]: Waypoint has no field 'wiat' (did you mean 'wait'?)"},
      {"dangling reference", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\",\n \"door\": \"Dor\"}]}",
       "t.json:2: /A: components.Rig.door: 'Dor' names no object in this file: 'A' has no child 'Dor'"},
      {"reference above the top", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"door\": \"../X\"}]}",
       "t.json:1: /A: components.Rig.door: '../X' names no object in this file: '..' goes above the top of the file"},
      {"reference to the wrong root", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"door\": \"/Player\"}]}",
       "t.json:1: /A: components.Rig.door: '/Player' names no object in this file: there is no top-level object "
       "'Player'"},
      {"reference without the component", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"target\": \".\"}]}",
       "t.json:1: /A: components.Rig.target: object '/A' has no Target"},
      {"missing template", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"spawn\": \"Templates/None\"}]}",
       "t.json:1: /A: components.Rig.spawn: no template at 'Templates/None'"},
      {"missing asset",
       "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"offset\": \"CameraOffsetDatas/left\"}]}",
       "t.json:1: /A: components.Rig.offset: no Offset asset at 'CameraOffsetDatas/left'"},
      {"escaping resource path", "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"spawn\": \"../secret\"}]}",
       "t.json:1: /A: components.Rig.spawn: resource path '../secret' has a '..' part"},
      {"hook without operation",
       "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"onGo\": [{\"target\": \".\"}]}]}",
       "t.json:1: /A: components.Rig.onGo[0]: a hook entry needs a target and an operation"},
      {"hook with unknown operation",
       "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"onGo\": [{\"target\": \".\", \"operation\": "
       "\"Target.Hitt\"}]}]}",
       "t.json:1: /A: components.Rig.onGo[0]: Target has no operation 'Hitt' (did you mean 'Hit'?)"},
      {"hook with a wrong argument",
       "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"onGo\": [{\"target\": \".\", \"operation\": "
       "\"Target.Hit\", \"argument\": true}]}]}",
       "t.json:1: /A: components.Rig.onGo[0]: Target.Hit takes no boolean argument"},
      {"hook target without the component",
       "{\"name\": \"A\", \"components\": [{\"type\": \"Rig\", \"onGo\": [{\"target\": \".\", \"operation\": "
       "\"Target.Hit\"}]}]}",
       "t.json:1: /A: components.Rig.onGo[0]: object '/A' has no Target"},
      {"too deep",
       "{\"name\": \"A\", \"x\": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
       "t.json:1: values nested deeper than 64 levels"},
  };
  // Only the first error is compared, so its position matters: with both 1e999 and -9e999 in one
  // vector, the one that comes first is reported first.
  for (const BrokenCase& c : cases) {
    EXPECT_FALSE(Load(c.text)) << c.what;
    EXPECT_EQ(FirstError(), c.message) << c.what;
  }
}

TEST_F(DataTest, RulesDeclaredWithATypeRunOnceItsReferencesAreResolved) {
  struct Case {
    const char* what;
    const char* components;
    const char* message;  // "" when the file loads
  };
  const Case cases[] = {
      {"all kept", R"([{"type": "Gate", "bolts": 2, "hinge": "/A", "spans": [{"to": 2}]}])", ""},
      {"the hinge named later in the file", R"([{"type": "Gate", "hinge": "Post"}])", ""},
      {"too few", R"([{"type": "Gate", "hinge": "/A",
         "bolts": 0}])",
       "t.json:2: /A: components.Gate.bolts: must be at least 1, found 0"},
      {"out of range", R"([{"type": "Gate", "hinge": "/A", "width": 4.5}])",
       "t.json:1: /A: components.Gate.width: must be in 0.5..4, found 4.5"},
      {"a required reference left out", R"([{"type": "Gate"}])",
       "t.json:1: /A: components.Gate.hinge: a gate needs its hinge"},
      {"a record in a list", R"([{"type": "Gate", "hinge": "/A", "spans": [{},
         {"from": 3, "to": 2}]}])",
       "t.json:2: /A: components.Gate.spans[1].to: the span ends before it starts"},
      {"a base type's rule", R"([{"type": "WideGate"}])",
       "t.json:1: /A: components.WideGate.hinge: a gate needs its hinge"},
  };
  for (const Case& c : cases) {
    std::string text = std::string(R"({"name": "A", "children": [{"name": "Post"}], "components": )") + c.components +
                       "}";
    bool loaded = Load(text) != nullptr;
    EXPECT_EQ(loaded, *c.message == '\0') << c.what;
    // A case meant to load must leave no error at all, so a message reported alongside a loaded
    // template would fail here too.
    EXPECT_EQ(errors.empty() ? "" : FirstError(), c.message) << c.what;
  }
}

TEST_F(DataTest, EveryErrorOfAFileIsReportedNotJustTheFirst) {
  EXPECT_FALSE(
      Load(R"json({"name": "A", "layer": "Nope", "components": [{"type": "Rig", "count": "x", "door": "Z"}]})json"));
  // One for the unknown layer, one for the string in count and one for the door that names no
  // object. The third shows that references are still looked up after values have failed.
  EXPECT_EQ(errors.size(), 3u);
}

}  // namespace

namespace {

// Two data folders on disk: a designer's, searched first, and the bundled one.
class DataFoldersTest : public ::testing::Test {
 protected:
  DataFoldersTest() {
    // Clears what a run that ended early may have left under the same process id and test name, so
    // that no old file is found by the search.
    fs::remove_all(root);
    fs::create_directories(designer);
    fs::create_directories(bundled);
    engine.log().SetEcho(false);
    // Keeps text of every level, not just errors. A test that expects an empty log therefore also
    // rules out warnings and notes.
    logging = engine.log().AddListener([this](LogLevel, std::string_view text) { log.emplace_back(text); });
  }
  ~DataFoldersTest() override { fs::remove_all(root); }

  // Creates the folders on the way to the file and replaces a file that is already there, so a
  // test can write the same path again for its next case.
  void Write(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  ResourceLoader& resources() { return engine.Service<ResourceLoader>(); }

  // Must stay above designer and bundled, which are built from it: members are initialised in the
  // order they are declared.
  fs::path root = fs::path(::testing::TempDir()) / ("sling_data_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path designer = root / "designer";
  fs::path bundled = root / "bundled";
  Engine engine;
  std::vector<std::string> log;
  Subscription logging;
};

// Level_1 is in both folders, Level_2 only in the bundled one and Level_3 in neither. The last
// yields null without a word in the log, so a caller can probe for a level that may not exist.
TEST_F(DataFoldersTest, TheDesignersFolderComesFirstAndAbsentResourcesYieldNothingQuietly) {
  Write(designer / "Levels/Level_1.json", R"({"name": "Designed"})");
  Write(bundled / "Levels/Level_1.json", R"({"name": "Bundled"})");
  Write(bundled / "Levels/Level_2.json", R"({"name": "Second"})");
  UseDataFolders(engine, {designer, bundled});

  auto one = resources().LoadTemplate("Levels/Level_1");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->root().name, "Designed");
  // Compares the pointers, not the content: a second read of the same file would give an equal
  // tree at another address.
  EXPECT_EQ(resources().LoadTemplate("Levels/Level_1"), one);  // cached
  ASSERT_TRUE(resources().LoadTemplate("Levels/Level_2"));
  EXPECT_EQ(resources().LoadTemplate("Levels/Level_2")->root().name, "Second");
  EXPECT_FALSE(resources().LoadTemplate("Levels/Level_3"));
  EXPECT_TRUE(log.empty()) << log.front();
}

// Waypoint is a registered type, so wrong.json fails only because the caller asked for an Offset.
// The log holds a single line at the end, which shows that the two loads of center were quiet.
TEST_F(DataFoldersTest, AssetsLoadFromTheirOwnFilesOnceAndCheckTheirType) {
  Write(bundled / "CameraOffsetDatas/center.json", R"({"type": "Offset", "offset": [0, 1, 2]})");
  Write(bundled / "CameraOffsetDatas/wrong.json", R"({"type": "Waypoint"})");
  UseDataFolders(engine, {designer, bundled});

  auto center = resources().Load<Offset>("CameraOffsetDatas/center");
  ASSERT_TRUE(center);
  EXPECT_EQ(center->offset, Vector3(0, 1, 2));
  EXPECT_EQ(resources().Load<Offset>("CameraOffsetDatas/center"), center);
  EXPECT_FALSE(resources().Load<Offset>("CameraOffsetDatas/wrong"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (bundled / "CameraOffsetDatas/wrong.json").string() +
                        ":1: the asset's type is 'Waypoint', and 'Offset' is expected here");
}

TEST_F(DataFoldersTest, NamesThatWouldLeaveTheDataFolderAreRefused) {
  // A real file right next to the data folder, so "../secret" and the link would find something if
  // they were followed. The link's own path has nothing odd in it, so it can only be refused after
  // resolving where it leads.
  Write(root / "secret.json", R"({"name": "Secret"})");
  fs::create_directories(bundled / "Levels");
  fs::create_symlink(root / "secret.json", bundled / "Levels/Linked.json");
  UseDataFolders(engine, {bundled});

  for (const char* path :
       {"../secret", "Levels/../../secret", "/etc/passwd", "Levels//x", "Levels\\x", "", "Levels/Linked"})
    EXPECT_FALSE(resources().LoadTemplate(path)) << path;
  // One line for each of the seven paths, in the order of the list, so index 0 is "../secret" and
  // index 6 the link.
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[0], "resource path '../secret' has a '..' part");
  EXPECT_EQ(log[6], "resource path 'Levels/Linked' resolves outside its data folder");
}

TEST_F(DataFoldersTest, AnythingButAFileInTheDesignersFolderIsAnErrorNotAFallback) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* why;
  };
  // The kind of file has to be known before it is opened: opening a FIFO to read would wait until
  // something writes to it. The last case is a link to its own name, which the system reports as
  // too many levels.
  const Case cases[] = {
      {"a folder", [](const fs::path& at) { fs::create_directories(at); }, "is a folder"},
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "is not a regular file"},
      {"a dangling link", [](const fs::path& at) { fs::create_symlink("nowhere.json", at); }, "is a link to nothing"},
      {"a looping link", [](const fs::path& at) { fs::create_symlink(at.filename(), at); },
       "cannot be followed (Too many levels of symbolic links)"},
  };
  // A sound table and a sound level stand ready in the bundled folder, so a fallback would succeed
  // and be noticed by the missing errors.
  Write(bundled / "layers.json", R"({"layers": {"Default": 0}})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("Levels/") + c.what;
    Write(bundled / (name + ".json"), R"({"name": "Bundled"})");
    const fs::path level = designer / (name + ".json"), layers = designer / "layers.json";
    // The table has the same path in each case, so the previous one must go before the next is
    // made. The levels need no such step, as each is named after its case.
    fs::remove_all(layers);
    c.make(level);
    c.make(layers);
    log.clear();
    // Reads the layer table at once, so its error comes first in the log and the one from
    // LoadTemplate second.
    UseDataFolders(engine, {designer, bundled});
    EXPECT_FALSE(resources().LoadTemplate(name)) << "fell back to the bundled file";
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "the layer table 'layers.json' names '" + layers.string() + "', which " + c.why);
    EXPECT_EQ(log[1], "resource path '" + name + "' names '" + level.string() + "', which " + c.why);

    std::vector<DataError> errors;
    EXPECT_FALSE(CheckFile(level, std::vector<fs::path>{designer, bundled}, errors));
    // CheckFile reports the table in the same words as the log. The level was given as a file and
    // not looked up by a resource path, so its message starts with the file itself.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].ToString(), log[0]);
    EXPECT_EQ(errors[1].ToString(), level.string() + ": " + c.why);
  }
}

TEST_F(DataFoldersTest, ErrorsOfTheFilesAFileUsesAreReportedWithTheirOwnPlace) {
  Write(bundled / "Templates/Bullet.json", "{\"name\": \"Bullet\",\n \"layer\": \"Nope\"}");
  Write(bundled / "Templates/Loop.json",
        R"({"name": "L", "components": [{"type": "Rig", "spawn": "Templates/Loop"}]})");
  Write(bundled / "Levels/Level_1.json",
        R"({"name": "Level_1", "components": [{"type": "Rig", "spawn": "Templates/Bullet"}]})");
  std::vector<DataError> errors;
  EXPECT_FALSE(CheckFile(bundled / "Levels/Level_1.json", std::vector<fs::path>{bundled}, errors));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].ToString(), (bundled / "Templates/Bullet.json").string() +
                                      ":2: /Bullet: layer: unknown layer 'Nope' (layers are named in layers.json)");
  EXPECT_EQ(errors[1].ToString(),
            (bundled / "Levels/Level_1.json").string() +
                ":1: /Level_1: components.Rig.spawn: cannot load template 'Templates/Bullet' (see above)");

  errors.clear();
  EXPECT_FALSE(CheckFile(bundled / "Templates/Loop.json", std::vector<fs::path>{bundled}, errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].message, "names itself through the templates and assets it uses");
}

TEST_F(DataFoldersTest, TemplatesOfAFolderWithARuleAreCheckedWhenLoadedAndChecked) {
  Write(bundled / "Gated/Bare.json", R"({"name": "Bare"})");
  Write(bundled / "Open/Bare.json", R"({"name": "Bare"})");
  UseDataFolders(engine, {bundled});
  // The same text is expected from loading through the resources and from CheckFile, so a fault
  // found by one way reads the same by the other.
  const std::string error = (bundled / "Gated/Bare.json").string() +
                            ":1: /Bare: a gated template needs a Gate on its root";

  EXPECT_FALSE(resources().LoadTemplate("Gated/Bare"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], error);
  EXPECT_TRUE(resources().LoadTemplate("Open/Bare"));

  std::vector<DataError> errors;
  EXPECT_FALSE(CheckFile(bundled / "Gated/Bare.json", std::vector<fs::path>{bundled}, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].ToString(), error);
  // Outside any data folder the file's own folder names it.
  Write(root / "elsewhere/Gated/Bare.json", R"({"name": "Bare"})");
  errors.clear();
  EXPECT_FALSE(CheckFile(root / "elsewhere/Gated/Bare.json", std::vector<fs::path>{bundled}, errors));
  EXPECT_EQ(errors.size(), 1u);
}

// Each case goes through both LoadTemplate and CheckFile, which must agree on the outcome and on
// the first message. The kept case has a height of 3, the upper end of its range, and leaves out
// tension and posts, whose defaults fit their limits.
TEST_F(DataFoldersTest, FieldLimitsHoldOnLoadAndInCheck) {
  struct Case {
    const char* what;
    const char* component;
    const char* error;  // after "t.json:1: /A: components."; "" when the file loads
  };
  const Case cases[] = {
      {"all kept", R"({"type": "Fence", "gap": 0.1, "extent": [2, 0.5, 1], "pickets": [{"height": 3}]})", ""},
      {"an int", R"({"type": "Fence", "gap": 0.1, "posts": 1})", "Fence.posts: must be at least 2, found 1"},
      {"a double", R"({"type": "Fence", "gap": 0.1, "tension": 1.5})", "Fence.tension: must be in 0..1, found 1.5"},
      {"a vector's coordinate", R"({"type": "Fence", "gap": 0.1, "extent": [1, -1, 1]})",
       "Fence.extent: must be above 0, found [1, -1, 1]"},
      {"a record in a list", R"({"type": "Fence", "gap": 0.1, "pickets": [{}, {"height": 0.25}]})",
       "Fence.pickets[1].height: must be in 0.5..3, found 0.25"},
      {"a default outside", R"({"type": "Fence"})", "Fence.gap: needs a value above 0; its default, 0, is not"},
      {"a base type's field", R"({"type": "LongFence", "gap": 0.1, "posts": 0})",
       "LongFence.posts: must be at least 2, found 0"},
  };
  UseDataFolders(engine, {bundled});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file of its own for each case: the loader keeps templates it has loaded, so a path used
    // twice could return the earlier one.
    const fs::path file = bundled / "Templates" / (std::string(c.what) + ".json");
    Write(file, std::string(R"({"name": "A", "components": [)") + c.component + "]}");
    const std::string error = *c.error ? file.string() + ":1: /A: components." + c.error : "";
    log.clear();
    EXPECT_EQ(resources().LoadTemplate(std::string("Templates/") + c.what) != nullptr, error.empty());
    EXPECT_EQ(log.empty() ? "" : log.front(), error);
    std::vector<DataError> errors;
    EXPECT_EQ(CheckFile(file, std::vector<fs::path>{bundled}, errors), error.empty());
    EXPECT_EQ(errors.empty() ? "" : errors.front().ToString(), error);
  }
}

TEST_F(DataFoldersTest, TheLayerTableComesFromTheDataFolder) {
  Write(bundled / "layers.json", R"({"layers": {"Default": 0, "Glass": 7}})");
  Write(bundled / "Levels/Level_1.json", R"({"name": "L", "layer": "Glass"})");
  UseDataFolders(engine, {bundled});
  // The name Glass is known only from this folder's table, so UseDataFolders must have read
  // layers.json before the level is loaded.
  auto level = resources().LoadTemplate("Levels/Level_1");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->root().layer, 7);
  std::vector<DataError> errors;
  // Puts the bundled table back, as the global one is shared with tests that use names like
  // "Enemy" in the same process. Loading replaces the table and does not add to it: Glass is gone
  // afterwards and gives -1.
  ASSERT_TRUE(LoadLayerNames(BundledDataFolder() / "layers.json", errors));
  EXPECT_EQ(LayerTable::Global().NameToLayer("Head"), 19);
  EXPECT_EQ(LayerTable::Global().NameToLayer("Glass"), -1);
}

TEST_F(DataFoldersTest, ABadLayerTableIsRefusedWhole) {
  struct Case {
    const char* text;
    std::string error;
  };
  // In the first two cases a good entry, Glass, comes before the bad one. A loader that applied
  // entries as it read them would leave Glass behind, and the test looks for exactly that.
  std::vector<Case> cases = {
      {R"({"layers": {"Glass": 7, "Far": 32}})", ":1: layers.Far: expected a layer number in 0..31"},
      {R"({"layers": {"Glass": 7, "Pane": 7}})", ":1: layers.Pane: layer 7 is already named 'Glass'"},
      {R"({"names": {}})", ":1: expected {\"layers\": {\"Default\": 0, ...}}"},
  };
  std::vector<DataError> errors;
  // Starts from a known table, so that Head at 19 after each refused file shows that the old table
  // stayed in place.
  ASSERT_TRUE(LoadLayerNames(BundledDataFolder() / "layers.json", errors));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(bundled / "layers.json", c.text);
    errors.clear();
    EXPECT_FALSE(LoadLayerNames(bundled / "layers.json", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(), (bundled / "layers.json").string() + c.error);
    EXPECT_EQ(LayerTable::Global().NameToLayer("Head"), 19);
    EXPECT_EQ(LayerTable::Global().NameToLayer("Glass"), -1);
  }
}

// The layers the game's code names are checked against the table the folders give it.
TEST_F(DataFoldersTest, ALayerTheTableLacksIsReportedOnTheTablesFile) {
  // Missing names are reported in this order, Default before Head.
  const std::string_view used[] = {"Default", "Head"};
  struct Case {
    const char* what;
    std::string designerTable;  // "": none; "/": a folder in its place
    std::string bundledTable;   // "": none
    std::vector<std::string> errors;
  };
  const std::string designerFile = (designer / "layers.json").string();
  const std::string bundledFile = (bundled / "layers.json").string();
  const std::string complete = R"({"layers": {"Default": 0, "Head": 19}})";
  const std::string headless = R"({"layers": {"Default": 0, "Body": 19}})";
  // Tables are not merged: a designer's table without Head is an error although the bundled one
  // has it. Where the first table found cannot be read or is refused, the list stays empty, since
  // reading the table is what reports that fault. Without a table in either folder there is one
  // error for each name.
  const Case cases[] = {
      {"both named", "", complete, {}},
      {"the designer's table comes first",
       headless,
       complete,
       {designerFile + ": no layer is named 'Head', which the game's code uses"}},
      {"every missing name",
       "",
       R"({"layers": {"Body": 3}})",
       {bundledFile + ": no layer is named 'Default', which the game's code uses",
        bundledFile + ": no layer is named 'Head', which the game's code uses"}},
      {"a broken table is reported by its reading", R"({"layers": {"Head": 40}})", complete, {}},
      {"a refused table too", "/", complete, {}},
      {"no table",
       "",
       "",
       {"no data folder has a layer table (layers.json) to name the layer 'Default', which the game's code uses",
        "no data folder has a layer table (layers.json) to name the layer 'Head', which the game's code uses"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears both places before each case, whether the last one left a file or a folder there, so
    // no table carries over.
    fs::remove_all(designerFile);
    fs::remove_all(bundledFile);
    if (c.designerTable == "/")
      fs::create_directories(designerFile);
    else if (!c.designerTable.empty())
      Write(designerFile, c.designerTable);
    if (!c.bundledTable.empty()) Write(bundledFile, c.bundledTable);
    std::vector<std::string> errors;
    for (const DataError& e : CheckLayerNames(std::vector<fs::path>{designer, bundled}, used))
      errors.push_back(e.ToString());
    EXPECT_EQ(errors, c.errors);
  }
}

// A gate placed from a template in one line: the entry's name, place and fields win, the rest
// is the template's, a hinge reference inside it points into the placed copy, and what goes
// wrong is reported at the placing line.
TEST_F(DataFoldersTest, ATemplatePlacedInOneLineTakesTheEntrysOverridesAndItsFaultsAreReportedThere) {
  Write(bundled / "Templates/Gate.json",
        "// a gate on its hinge\n"
        "{\"name\": \"Gate\", \"scale\": [2, 2, 2],\n"
        " \"components\": [{\"type\": \"Gate\", \"bolts\": 3, \"width\": 2, \"hinge\": \"./Hinge\"}],\n"
        " \"children\": [{\"name\": \"Hinge\"}]}\n");
  Write(bundled / "Templates/Loop.json", R"({"name": "Loop", "template": "Templates/Loop"})");
  Write(bundled / "Templates/LooseGate.json",
        "{\"name\": \"Gate\",\n\n\n \"components\": [{\"type\": \"Gate\", \"bolts\": 0, \"hinge\": \".\"}]}");
  UseDataFolders(engine, {designer, bundled});
  std::vector<DataError> errors;
  // The entry's Gate gives a width and nothing else, so it is laid over the template's Gate field
  // by field. The template has no Fence, so that component is added, and Latch joins the
  // template's own child Hinge.
  std::vector<GameObject*> roots = LoadSceneText(engine,
                                                 R"({"name": "Yard", "children": [
  {"name": "Front", "template": "Templates/Gate", "position": [1, 0, 2],
   "components": [{"type": "Gate", "width": 3}, {"type": "Fence", "posts": 4, "gap": 0.1}],
   "children": [{"name": "Latch"}]}]})",
                                                 "yard.json", errors);
  ASSERT_TRUE(errors.empty()) << errors.front().ToString();
  ASSERT_EQ(roots.size(), 1u);
  GameObject* front = engine.scene().Find("/Yard/Front");
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->transform().localPosition(), Vector3(1, 0, 2));
  EXPECT_EQ(front->transform().localScale(), Vector3(2, 2, 2));
  const Gate* gate = front->GetComponent<Gate>();
  ASSERT_NE(gate, nullptr);
  // The bolts come from the template, where they are 3; the width was 2 there and is 3 through the
  // entry.
  EXPECT_EQ(gate->bolts, 3);
  EXPECT_EQ(gate->width, 3);
  EXPECT_EQ(gate->hinge.get(), &engine.scene().Find("/Yard/Front/Hinge")->transform());
  ASSERT_NE(front->GetComponent<Fence>(), nullptr);
  EXPECT_EQ(front->GetComponent<Fence>()->posts, 4);
  EXPECT_NE(engine.scene().Find("/Yard/Front/Latch"), nullptr);

  // A fault in the placed object is reported under its own path, /Yard/Front. When the template
  // cannot be placed at all, because it is missing or places itself, the error stands on the
  // parent, /Yard. The self-placing one is stopped after 8 levels.
  const std::pair<std::string, std::string> broken[] = {
      {R"({"name": "Yard", "children": [
  {"name": "Front", "template": "Templates/Gate", "components": [{"type": "Gate", "width": 9}]}]})",
       "yard.json:2: /Yard/Front: components.Gate.width: must be in 0.5..4, found 9"},
      // The template's own fault, where it is placed.
      {R"({"name": "Yard",
  "children": [{"name": "Back", "template": "Templates/LooseGate"}]})",
       "yard.json:2: /Yard/Back: components.Gate.bolts: must be at least 1, found 0"},
      {R"({"name": "Yard", "children": [
  {"name": "Front", "template": "Templates/Gate", "components": [{"type": "Gate", "wdth": 3}]}]})",
       "yard.json:2: /Yard/Front: components.Gate: Gate has no field 'wdth' (did you mean 'width'?)"},
      {R"({"name": "Yard", "children": [
  {"name": "Front", "template": "Templates/Gat"}]})",
       "yard.json:2: /Yard: template: no template at 'Templates/Gat'"},
      {R"({"name": "Yard", "children": [
  {"name": "Front", "template": "Templates/Loop"}]})",
       "yard.json:2: /Yard: templates are placed within each other more than 8 deep: one of them places itself"},
  };
  for (const auto& [text, message] : broken) {
    errors.clear();
    EXPECT_TRUE(LoadSceneText(engine, text, "yard.json", errors).empty());
    ASSERT_FALSE(errors.empty()) << message;
    EXPECT_EQ(errors.front().ToString(), message);
  }
}

}  // namespace
