// Feeds arbitrary bytes to the script parser, and runs what parses for a few frames against a
// small scene: whatever comes in, it is refused with a reason or carried out, and never
// crashes, leaks or hangs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/script.h"
#include "platform/engine.h"
#include "platform/ui.h"

using namespace platform;

namespace {

class Lamp : public Component {
 public:
  void Switch(bool) {}
  void Dim(float) {}
  void Say(std::string) {}
  void Face(Ref<Transform>) {}
};

}  // namespace

SLING_COMPONENT(Lamp) {
  type.Operation("Switch", &Lamp::Switch)
      .Operation("Dim", &Lamp::Dim)
      .Operation("Say", &Lamp::Say)
      .Operation("Face", &Lamp::Face);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto script = app::ParseScript(text, "fuzz.txt", error);
  if (!script) return 0;

  Engine engine;
  engine.log().SetEcho(false);
  engine.input().screenSize = {540, 960};
  GameObject& ui = engine.scene().CreateObject("UI");
  ui.AddComponent<Canvas>();
  GameObject& button = engine.scene().CreateObject("Play", &ui.transform());
  button.AddComponent<UiRect>().sizeDelta = {200, 100};
  button.AddComponent<UiImage>();
  button.AddComponent<UiButton>();
  engine.scene().CreateObject("Lamp").AddComponent<Lamp>();

  app::ScriptRunner runner(engine, std::move(*script));
  for (int frame = 0; frame < 4; ++frame) {
    runner.RunDue(0.5f);
    engine.Step(0.5f);
  }
  return 0;
}
