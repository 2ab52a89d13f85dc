/*
 * Turns the run's options into window settings, connects haptics to the device the platform
 * offers, and hands control to the window loop until it returns the exit code.
 */
#include "app/windowed.h"

#include "app/options.h"
#include "app/stop_signals.h"
#include "platform/gl/sanitizer_leaks.h"
#include "platform/gl/ui_draw.h"
#include "platform/haptics.h"
#include "platform/window.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/vibration.h"
#else
#include "platform/sdl/haptics_device.h"
#endif

namespace app {

int RunWindowed(platform::Engine& engine, std::function<void(float)> beforeStep, const Options& o,
                std::vector<float> frameTimes) {
#ifdef __EMSCRIPTEN__
  platform::AttachVibration(engine.Service<platform::HapticService>());
#else
  platform::AttachControllerRumble(engine.Service<platform::HapticService>());
#endif
  // The result is unused; the call makes sure the service exists before the loop starts.
  engine.Service<platform::UiOverlay>();
  platform::WindowOptions window;
  window.frames = o.frames;
  window.width = o.windowWidth;
  window.height = o.windowHeight;
  if (o.screenshot) window.screenshotPath = o.screenshot->string();
  // A screenshot fixes the time step at o.dt even when no step was given.
  if (o.screenshot || o.dtGiven) window.fixedDeltaTime = o.dt;
  window.frameTimes = std::move(frameTimes);
  window.beforeStep = std::move(beforeStep);
  // Polled by the loop, since the signal handler only sets a flag.
  window.stopRequested = [] { return StopSignal() != 0; };
  return platform::RunWindow(engine, window);
}

}  // namespace app
