// Field decoding, enums, records, references and hook wiring through the registry, with a
// minimal decode context standing in for the data loader.

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

// Hand-built DataValue trees are decoded into live components, and the tests check the resulting
// fields, the exact error texts or the log of operations called. The types here reach the registry
// through the SLING macros, and a test looks up a type and then a field whose decode function
// writes into the component. Object paths are only queued by the context during decoding, so
// Resolve has to run before a reference is read or a hook is invoked. Most tests share the global
// registry; the death tests fill one of their own.
enum class Mood { Calm, Angry };

struct Waypoint {
  platform::Vector3 point;
  float wait = 0;  // [Units: s]
};

class Sample : public platform::Component {
 public:
  int count = 0;
  float speed = 1;
  bool flag = false;
  std::string label;
  Mood mood = Mood::Calm;
  platform::Color tint;
  std::vector<Waypoint> route;
  platform::Ref<platform::GameObject> other;
  // Decoded from the path of an object, not of a component: the Sample on that object is taken,
  // and an object without one is reported as an error.
  platform::Ref<Sample> peer;
  platform::EventHook<> fired;
  platform::EventHook<bool> toggled;

  // Log of the operations run, in call order. It is not registered as a field, so decoding cannot
  // reach it.
  std::vector<std::string> heard;
  void Ping() { heard.push_back("ping"); }
  void Say(std::string text) { heard.push_back(text); }
  void Set(bool on) { heard.push_back(on ? "on" : "off"); }
  // The two overloads write different prefixes, so the log shows which one an argument selected.
  void Add(int n) { heard.push_back("int " + std::to_string(n)); }
  void Add(std::string s) { heard.push_back("text " + s); }
};

// What the reference shows of each kind of field.
class Spring : public platform::Component {
 public:
  float stiffness = 0;
  // The negative zero is deliberate input for the reference test, which expects the default to
  // read [0, 0, 1] without a minus sign.
  platform::Vector3 rest{0, -0.0f, 1};
  // An alpha of 0.5 is 127.5 of 255 and is expected to round up to 128, hex 80, which gives
  // "#FF000080" in the reference.
  platform::Color tint{1, 0, 0, 0.5f};
  Mood mood = Mood::Angry;
  std::vector<Waypoint> stops;
  platform::Ref<platform::Transform> anchor;
  platform::EventHook<float> sprung;
  // The body stays empty because only the signature matters: the reference prints it as
  // Pull(float, Ref<GameObject>).
  void Pull(float, platform::Ref<platform::GameObject>) {}
};

}  // namespace

// The order of registration shows in messages: an unknown value is answered with "one of: Calm,
// Angry".
SLING_ENUM(Mood, Mood) { type.Value("Calm", Mood::Calm).Value("Angry", Mood::Angry); }
SLING_RECORD(Waypoint, Waypoint) { type.Field("point", &Waypoint::point).Field("wait", &Waypoint::wait); }
SLING_COMPONENT(Sample) {
  // Both Add overloads go under one name. The casts are needed because &Sample::Add alone does not
  // say which overload is meant.
  type.Field("count", &Sample::count)
      .Field("speed", &Sample::speed)
      .Field("flag", &Sample::flag)
      .Field("label", &Sample::label)
      .Field("mood", &Sample::mood)
      .Field("tint", &Sample::tint)
      .Field("route", &Sample::route)
      .Field("other", &Sample::other)
      .Field("peer", &Sample::peer)
      .Field("fired", &Sample::fired)
      .Field("toggled", &Sample::toggled)
      .Operation("Ping", &Sample::Ping)
      .Operation("Say", &Sample::Say)
      .Operation("Set", &Sample::Set)
      .Operation("Add", static_cast<void (Sample::*)(int)>(&Sample::Add))
      .Operation("Add", static_cast<void (Sample::*)(std::string)>(&Sample::Add));
}
SLING_COMPONENT(Spring) {
  // The default of 0 lies outside Above(0), and the expected row says "must be given". The bar in
  // this meaning and the angle bracket in that of stops check that the reference escapes
  // characters that would upset a Markdown table.
  type.Field("stiffness", &Spring::stiffness,
             {.units = "N/m", .limit = platform::Above(0), .meaning = "pull per metre | of stretch"})
      .Field("rest", &Spring::rest, {.units = "m", .meaning = "the free end at rest"})
      .Field("tint", &Spring::tint, {.meaning = "its colour"})
      .Field("mood", &Spring::mood, {.meaning = "how it takes a pull"})
      .Field("stops", &Spring::stops, {.meaning = "where it <rests>"})
      .Field("anchor", &Spring::anchor, {.meaning = "the fixed end"})
      .Field("sprung", &Spring::sprung, {.meaning = "with the stretch"})
      .Operation("Pull", &Spring::Pull, {.invokes = {"sprung"}});
}

namespace platform {
namespace {

// Collects errors instead of stopping, so one decode can report several. Asset and template
// requests end in an error and a null result.
class FakeContext : public DecodeContext {
 public:
  explicit FakeContext(Scene& scene) : _scene(scene) {}
  void Error(const DataValue& at, std::string message) override {
    // The prefix is the line stored in the value: V::Number(1.5, 4) reports as "4: ...", while the
    // values built here without a line report as "0: ...".
    errors.push_back(std::to_string(at.line) + ": " + message);
  }
  void ResolveObject(const DataValue& path, std::function<void(GameObject&)> assign) override {
    // Keeps the address of the path value, not a copy, so the decoded tree must stay alive and
    // unmoved until Resolve has run.
    _pending.emplace_back(&path, std::move(assign));
  }
  std::shared_ptr<const void> LoadAsset(const TypeInfo&, const DataValue& path) override {
    Error(path, "no assets here");
    return nullptr;
  }
  std::shared_ptr<const Template> LoadTemplate(const DataValue& path) override {
    Error(path, "no templates here");
    return nullptr;
  }
  // Looks up the queued paths in the order they came. An assign callback may add errors of its
  // own, such as a missing component, but must not queue another path, since that would grow the
  // list under this loop. Clearing at the end keeps a second call from assigning again.
  void Resolve() {
    for (auto& [path, assign] : _pending) {
      if (GameObject* o = _scene.Find(path->string))
        assign(*o);
      else
        Error(*path, "nothing at '" + path->string + "'");
    }
    _pending.clear();
  }
  std::vector<std::string> errors;

 private:
  Scene& _scene;
  std::vector<std::pair<const DataValue*, std::function<void(GameObject&)>>> _pending;
};

using V = DataValue;

// Gives false both for an unknown field and for a value that does not decode. For a reference,
// true means only that the path was accepted; a path that leads nowhere shows up later, in
// Resolve.
bool DecodeField(const TypeInfo& type, Component& c, const char* field, const DataValue& v, DecodeContext& ctx) {
  const FieldInfo* info = type.FindField(field);
  return info && info->decode(&c, v, ctx);
}

// Leaves out "argument", in which case the operation gets what the hook passes, if it takes
// anything. Tests that want a fixed argument append that member themselves.
V Entry(std::string target, std::string operation) {
  return V::Object({{"target", V::String(std::move(target))}, {"operation", V::String(std::move(operation))}});
}

TEST(Registry, NamesTypesAndEnumerationValuesAsRegistered) {
  const Registry& registry = Registry::Global();
  EXPECT_EQ(registry.NameOf<Sample>(), "Sample");
  EXPECT_EQ(registry.NameOf(Mood::Angry), "Angry");
  // A value outside the registered ones yields an empty name, not a failure; the same holds below
  // for a pointer to a registered type.
  EXPECT_EQ(registry.NameOf(static_cast<Mood>(7)), "");
  EXPECT_EQ(registry.NameOf<Waypoint*>(), "");
}

TEST(Registry, DecodesEveryKindOfField) {
  Engine engine;
  auto& sample = engine.scene().CreateObject("S").AddComponent<Sample>();
  auto& peer = engine.scene().CreateObject("Peer").AddComponent<Sample>();
  const TypeInfo* type = Registry::Global().Find("Sample");
  ASSERT_NE(type, nullptr);
  FakeContext ctx(engine.scene());
  EXPECT_TRUE(DecodeField(*type, sample, "count", V::Number(3), ctx));
  EXPECT_TRUE(DecodeField(*type, sample, "speed", V::Number(2.5), ctx));
  EXPECT_TRUE(DecodeField(*type, sample, "flag", V::Bool(true), ctx));
  EXPECT_TRUE(DecodeField(*type, sample, "label", V::String("hi"), ctx));
  EXPECT_TRUE(DecodeField(*type, sample, "mood", V::String("Angry"), ctx));
  EXPECT_TRUE(DecodeField(*type, sample, "tint", V::String("#FF000080"), ctx));
  V route = V::Array(
      {V::Object({{"point", V::Array({V::Number(1), V::Number(2), V::Number(3)})}, {"wait", V::Number(0.5)}})});
  EXPECT_TRUE(DecodeField(*type, sample, "route", route, ctx));
  // Named variables rather than temporaries, because the context points at these values until
  // Resolve.
  V other = V::String("/Peer"), peerPath = V::String("/Peer");
  EXPECT_TRUE(DecodeField(*type, sample, "other", other, ctx));
  EXPECT_TRUE(DecodeField(*type, sample, "peer", peerPath, ctx));
  ctx.Resolve();
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();
  EXPECT_EQ(sample.count, 3);
  EXPECT_FLOAT_EQ(sample.speed, 2.5f);
  EXPECT_TRUE(sample.flag);
  EXPECT_EQ(sample.label, "hi");
  EXPECT_EQ(sample.mood, Mood::Angry);
  // The last two digits of "#FF000080" are hex 80, or 128, so alpha is 128 / 255, about 0.502.
  EXPECT_NEAR(sample.tint.a, 128 / 255.0f, 1e-6f);
  ASSERT_EQ(sample.route.size(), 1u);
  EXPECT_EQ(sample.route[0].point, (Vector3{1, 2, 3}));
  EXPECT_EQ(sample.other.get(), &peer.gameObject());
  EXPECT_EQ(sample.peer.get(), &peer);
}

TEST(Registry, ReportsWrongValues) {
  Engine engine;
  auto& sample = engine.scene().CreateObject("S").AddComponent<Sample>();
  // Has no Sample, so the "/Plain" case finds its object and fails only when the component is
  // looked for.
  engine.scene().CreateObject("Plain");
  const TypeInfo* type = Registry::Global().Find("Sample");
  struct Case {
    const char* field;
    DataValue value;
    const char* error;
  };
  // The second argument of a value is its line. In the array for tint only the middle number
  // carries one, 12, which proves that the error points at the element and not at the whole array.
  // 1e39 fits a double but exceeds the largest float, about 3.4e38.
  const Case cases[] = {
      {"count", V::Number(1.5, 4), "4: expected a whole number, found 1.500000"},
      {"count", V::String("3", 5), "5: expected a number, found a string"},
      {"mood", V::String("Sad", 6), "6: unknown Mood value 'Sad' (one of: Calm, Angry)"},
      {"tint", V::String("red", 7), "7: expected a colour as \"#RRGGBB\" or \"#RRGGBBAA\", found 'red'"},
      {"speed", V::Number(-1e39, 11), "11: -1e+39 is too large for this field"},
      {"tint", V::Array({V::Number(1), V::Number(1e39, 12), V::Number(1)}), "12: 1e+39 is too large for this field"},
      {"route", V::Array({V::Object({{"pause", V::Number(1, 8)}})}), "8: Waypoint has no field 'pause'"},
      {"peer", V::String("/Plain", 9), "9: object '/Plain' has no Sample"},
      {"other", V::String("/Nowhere", 10), "10: nothing at '/Nowhere'"},
  };
  for (const Case& c : cases) {
    // A new context for each case keeps the error count at one; the sample itself is reused.
    FakeContext ctx(engine.scene());
    DecodeField(*type, sample, c.field, c.value, ctx);
    ctx.Resolve();
    // Has to be an ASSERT, since the next line reads the first element.
    ASSERT_EQ(ctx.errors.size(), 1u) << c.field;
    EXPECT_EQ(ctx.errors[0], c.error);
  }
}

TEST(Registry, WiresHooksWithFixedAndPassedArguments) {
  Engine engine;
  auto& sample = engine.scene().CreateObject("S").AddComponent<Sample>();
  auto& listener = engine.scene().CreateObject("L").AddComponent<Sample>();
  GameObject& door = engine.scene().CreateObject("Door");
  const TypeInfo* type = Registry::Global().Find("Sample");
  FakeContext ctx(engine.scene());

  V say = Entry("/L", "Sample.Say");
  say.members.emplace_back("argument", V::String("hello"));
  V addInt = Entry("/L", "Sample.Add");
  addInt.members.emplace_back("argument", V::Number(7));
  // Same operation name as addInt: the kind of the argument, text here and a number there, picks
  // the overload.
  V addText = Entry("/L", "Sample.Add");
  addText.members.emplace_back("argument", V::String("seven"));
  // Without a component name before a dot, the operation is the game object's own.
  V close = Entry("/Door", "SetActive");
  close.members.emplace_back("argument", V::Bool(false));
  V fired = V::Array({Entry("/L", "Sample.Ping"), say, addInt, addText, close});
  V toggled = V::Array({Entry("/L", "Sample.Set"), Entry("/L", "Sample.Ping")});
  EXPECT_TRUE(DecodeField(*type, sample, "fired", fired, ctx));
  EXPECT_TRUE(DecodeField(*type, sample, "toggled", toggled, ctx));
  ctx.Resolve();
  ASSERT_TRUE(ctx.errors.empty()) << ctx.errors.front();

  sample.fired.Invoke();
  // Set has no fixed argument and receives the hook's true, logged as "on"; Ping takes nothing and
  // ignores it.
  sample.toggled.Invoke(true);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"ping", "hello", "int 7", "text seven", "on", "ping"}));
  EXPECT_FALSE(door.activeSelf());

  FakeContext bad(engine.scene());
  V wrongArg = Entry("/L", "Sample.Ping");
  wrongArg.members.emplace_back("argument", V::Number(1, 3));
  // All three entries are reported in array order, so a bad entry does not end the decoding. The
  // array dies with this statement, so this context must not be resolved afterwards.
  DecodeField(*type, sample, "fired", V::Array({Entry("/L", "Sample.Jump"), wrongArg, Entry("/L", "Nope.Ping")}), bad);
  EXPECT_EQ(bad.errors,
            (std::vector<std::string>{"0: Sample has no operation 'Jump'", "3: Sample.Ping takes no number argument",
                                      "0: unknown component type 'Nope'"}));
}

// The derived type's file runs its registration first; its base's fields and operations
// apply all the same.
TEST(Registry, ABaseRegisteredAfterItsDerivedTypeStillLendsItsFieldsAndOperations) {
  Engine engine;
  const TypeInfo* derived = Registry::Global().Find("EarlyDerived");
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->base, Registry::Global().Find("LateBase"));
  EXPECT_NE(derived->FindField("health"), nullptr);
  EXPECT_NE(derived->FindField("speed"), nullptr);
  EXPECT_EQ(derived->FindOperations("Ping").size(), 1u);
}

}  // namespace
TEST(Registry, TheReferenceShowsEachFieldsTypeDefaultUnitsLimitAndMeaning) {
  const std::string reference = Registry::Global().Reference();
  const char* rows[] = {
      "#### Spring\n\n| field | type | default | units | limit | meaning |\n|---|---|---|---|---|---|\n",
      "| `stiffness` | `float` | `0` | N/m | above 0, must be given | pull per metre \\| of stretch |\n",
      "| `rest` | `Vector3` | `[0, 0, 1]` | m |  | the free end at rest |\n",
      "| `tint` | `Color` | `\"#FF000080\"` |  |  | its colour |\n",
      "| `mood` | `Mood` | `\"Angry\"` |  |  | how it takes a pull |\n",
      "| `stops` | `list of Waypoint` | `[]` |  |  | where it \\<rests> |\n",
      "| `anchor` | `Ref<Transform>` | `null` |  |  | the fixed end |\n",
      "| `sprung` | `hook(float)` | `[]` |  |  | with the stretch |\n\nOperations: `Pull(float, Ref<GameObject>)` "
      "(invokes `sprung`).\n",
      "#### Mood\n\nValues: `Calm`, `Angry`.\n",
  };
  // Each row is searched for on its own, so the order of sections and other registered types do
  // not matter.
  for (const char* row : rows) EXPECT_NE(reference.find(row), std::string::npos) << row;
}

TEST(RegistryDeathTest, ASecondTypeUnderOneNameStopsTheProgram) {
  // A local registry starts without the global Waypoint, so the first Add succeeds and only the
  // second clashes. EXPECT_DEATH runs its statement in a child process, and its text is a pattern
  // matched against the error output.
  Registry registry;
  registry.Add("Waypoint", TypeInfo::Kind::Record, typeid(int));
  EXPECT_DEATH(registry.Add("Waypoint", TypeInfo::Kind::Record, typeid(float)),
               "two types are registered under the name 'Waypoint'");
}

TEST(RegistryDeathTest, ABaseThatIsNeverRegisteredStopsTheProgramAtStart) {
  Registry registry;
  // Vector3 is never added to this registry, so the base stays null until LinkBases finds it
  // missing.
  registry.Add("Orphan", TypeInfo::Kind::Component, typeid(int)).baseType = &typeid(Vector3);
  EXPECT_EQ(registry.Find("Orphan")->base, nullptr);  // a lookup before the start waits for it
  EXPECT_DEATH(registry.LinkBases(), "the type 'Orphan' names a base type 'platform::Vector3' that is not registered");
}

TEST(RegistryDeathTest, ALimitOnAFieldWithoutNumbersStopsTheProgram) {
  Registry registry;
  TypeBuilder<Sample> type(registry.Add("Labelled", TypeInfo::Kind::Component, typeid(Sample)));
  // The label is a string, so AtLeast(1) has no number to bound; the limit is refused at
  // registration, before any value is decoded.
  EXPECT_DEATH(type.Field("label", &Sample::label, {.limit = AtLeast(1)}),
               "the field 'label' of 'Labelled' has a limit, but limits are for numbers and vectors");
}

}  // namespace platform
