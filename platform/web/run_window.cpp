// The run in a browser: its animation frames drive the loop, since a page must not block. The
// caller's frame is never returned to and stays as it was (see RunGame in app/main.cpp); the
// page hears the end of a run that has one through Module.onRunEnded(exitCode).

#include <emscripten.h>

#include "platform/sdl/frame_loop.h"

namespace platform {

namespace {

EM_JS(void, TellRunEnded, (int exitCode), {
  if (Module.onRunEnded) Module.onRunEnded(exitCode);
});

void Frame(void* loop) {
  auto* frames = static_cast<sdl::FrameLoop*>(loop);
  if (frames->Frame()) return;
  emscripten_cancel_main_loop();
  TellRunEnded(frames->exitCode());
}

}  // namespace

int RunWindow(Engine& engine, const WindowOptions& options) {
  auto* loop = new sdl::FrameLoop(engine, options);  // lives as long as the page
  if (!loop->isOpen()) {
    delete loop;
    return 1;
  }
  emscripten_set_main_loop_arg(Frame, loop, 0, false);
  // Frames at a fixed frame time are tied to no clock: they follow each other at once.
  if (options.fixedDeltaTime > 0) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 0);
  emscripten_exit_with_live_runtime();
}

}  // namespace platform
