// Feeds arbitrary bytes to the scene and template loader: whatever comes in, it reports
// errors or loads, and never crashes, leaks or hangs.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/data.h"
#include "platform/engine.h"
#include "platform/resources.h"

using namespace platform;

namespace {

enum class Shade { Light, Dark };

struct Step {
  Vector3 point;
  float wait = 0;  // [Units: s]
  Ref<GameObject> marker;
};

struct Look {
  Vector3 offset;
};

// The fields span plain values, an enum, lists, object and component references, shared assets and
// event hooks, so one component type leads the input through many decoders. The operations have
// empty bodies and differ only in what they take.
class Probe : public Component {
 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  Vector3 where;
  Quaternion turn;
  Color tint;
  Shade shade = Shade::Light;
  std::vector<Step> steps;
  std::vector<Ref<Probe>> others;
  Ref<Transform> anchor;
  std::shared_ptr<const Template> spawn;
  std::shared_ptr<const Look> look;
  EventHook<> onGo;
  EventHook<float> onValue;
  void Go() {}
  void Take(float) {}
  void Aim(Ref<Transform>) {}
};

}  // namespace

SLING_ENUM(Shade, Shade) { type.Value("Light", Shade::Light).Value("Dark", Shade::Dark); }
SLING_RECORD(Step, Step) {
  type.Field("point", &Step::point).Field("wait", &Step::wait).Field("marker", &Step::marker);
}
SLING_ASSET(Look, Look) { type.Field("offset", &Look::offset); }
SLING_COMPONENT(Probe) {
  type.Field("count", &Probe::count)
      .Field("speed", &Probe::speed)
      .Field("flag", &Probe::flag)
      .Field("label", &Probe::label)
      .Field("where", &Probe::where)
      .Field("turn", &Probe::turn)
      .Field("tint", &Probe::tint)
      .Field("shade", &Probe::shade)
      .Field("steps", &Probe::steps)
      .Field("others", &Probe::others)
      .Field("anchor", &Probe::anchor)
      .Field("spawn", &Probe::spawn)
      .Field("look", &Probe::look)
      .Field("onGo", &Probe::onGo)
      .Field("onValue", &Probe::onValue)
      .Operation("Go", &Probe::Go)
      .Operation("Take", &Probe::Take)
      .Operation("Aim", &Probe::Aim);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first call and kept for the whole process, so inputs do not pay for an engine
  // each. Its scene carries over from call to call, which is why each loaded tree has to be taken
  // out again below.
  static Engine* engine = [] {
    auto* e = new Engine();
    e->log().SetEcho(false);
    auto spawn = std::make_shared<Template>("Spawn");
    spawn->CreateObject("Spawned", nullptr);
    e->Service<ResourceLoader>().Add("Templates/Spawn", spawn);
    e->Service<ResourceLoader>().AddAsset("Looks/center", std::make_shared<const Look>());
    return e;
  }();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<DataError> errors;
  // The same bytes are read twice: here as a template, which is instantiated when it loads, and
  // further down as a scene.
  if (auto tree = LoadTemplateText(text, "fuzz.json", &engine->Service<ResourceLoader>(), errors)) {
    GameObject& copy = engine->scene().Instantiate(*tree);
    for (Probe* p : copy.GetComponentsInChildren<Probe>(true)) {
      p->onGo.Invoke();
      p->onValue.Invoke(1);
    }
    // No frame is ever stepped here, so a removal that waits for the end of a frame would let
    // objects pile up across inputs.
    engine->scene().DestroyImmediate(copy);
  }
  // Formatting is run for its own sake, on messages about arbitrary input; the text is dropped.
  for (const DataError& e : errors) (void)e.ToString();
  errors.clear();
  for (GameObject* root : LoadSceneText(*engine, text, "fuzz.json", errors)) engine->scene().DestroyImmediate(*root);
  return 0;
}
