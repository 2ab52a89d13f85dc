#include "app/windowed.h"

#include "app/options.h"
#include "app/script.h"
#include "platform/gl/ui_draw.h"
#include "platform/haptics.h"
#include "platform/sdl/haptics_device.h"
#include "platform/window.h"

#if defined(__SANITIZE_ADDRESS__)
// Mesa and X keep allocations for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX\nleak:libGL\nleak:libX11\nleak:libxcb\nleak:libLLVM\nleak:dri\nleak:libSDL2\n"
         "leak:libdbus\nleak:libglapi\nleak:libgallium\n";
}
#endif

namespace app {

int RunWindowed(platform::Engine& engine, ScriptRunner* script, const Options& o) {
  platform::AttachControllerRumble(engine.Service<platform::HapticService>());
  engine.Service<platform::UiOverlay>();
  platform::WindowOptions window;
  window.frames = o.frames;
  if (o.screenshot) {
    window.screenshotPath = o.screenshot->string();
    window.fixedDeltaTime = o.dt;
  }
  if (script) window.beforeStep = [script](float dt) { script->RunDue(dt); };
  return platform::RunWindow(engine, window);
}

}  // namespace app
