#include "app/windowed.h"

#include "app/options.h"
#include "app/script.h"
#include "platform/gl/sanitizer_leaks.h"
#include "platform/gl/ui_draw.h"
#include "platform/haptics.h"
#include "platform/sdl/haptics_device.h"
#include "platform/window.h"


namespace app {

int RunWindowed(platform::Engine& engine, ScriptRunner* script, const Options& o) {
  platform::AttachControllerRumble(engine.Service<platform::HapticService>());
  engine.Service<platform::UiOverlay>();
  platform::WindowOptions window;
  window.frames = o.frames;
  window.width = o.windowWidth;
  window.height = o.windowHeight;
  if (o.screenshot) {
    window.screenshotPath = o.screenshot->string();
    window.fixedDeltaTime = o.dt;
  }
  if (script) window.beforeStep = [script](float dt) { script->RunDue(dt); };
  return platform::RunWindow(engine, window);
}

}  // namespace app
