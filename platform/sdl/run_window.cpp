// The native run: our own loop, paced to the game's frame rate target.

#include "platform/sdl/frame_loop.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/library.h"

namespace platform {

int RunWindow(Engine& engine, const WindowOptions& options) {
  sdl::FrameLoop loop(engine, options);
  if (!loop.isOpen()) return 1;
  const double ticks = static_cast<double>(sdl::Sdl().SDL_GetPerformanceFrequency());
  sdl::FramePacer pacer(ticks, sdl::Sdl().SDL_GetPerformanceCounter());
  const bool fixedFrameTime = options.fixedDeltaTime > 0;
  while (loop.Frame())
    if (Uint64 wait = pacer.Wait(sdl::Sdl().SDL_GetPerformanceCounter(), engine.app().targetFrameRate, fixedFrameTime))
      sdl::Sdl().SDL_Delay(static_cast<Uint32>(static_cast<double>(wait) * 1000 / ticks));
  return loop.exitCode();
}

}  // namespace platform
