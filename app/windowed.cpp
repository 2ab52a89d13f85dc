#include "app/windowed.h"

#include "app/options.h"
#include "app/script.h"
#include "platform/gl/ui_draw.h"
#include "platform/haptics.h"
#include "platform/sdl/haptics_device.h"
#include "platform/window.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
// Sanitizer builds: Mesa, X and SDL keep allocations for the life of the process; they are not
// ours to free. Mesa's software driver is kept loaded to the end, so that the leak checker can
// still name it when it reports.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX\nleak:libGL\nleak:libX11\nleak:libxcb\nleak:libLLVM\nleak:dri\nleak:libSDL2\n"
         "leak:libdbus\nleak:libglapi\nleak:libgallium\n";
}
[[maybe_unused]] static void* const softwareDriver =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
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
