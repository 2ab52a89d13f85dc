/*
 * Runs the engine one frame per call: window events, a frame time, the step, an optional
 * screenshot, then the swap. If the window does not open, the constructor returns before rendering
 * is turned on, so the owner checks isOpen before the first Frame.
 */
#include "platform/sdl/frame_loop.h"

#include "platform/render.h"
#include "platform/sdl/library.h"

namespace platform::sdl {

FrameLoop::FrameLoop(Engine& engine, const WindowOptions& options)
    : _engine(engine), _options(options), _window(engine, options) {
  if (!_window.isOpen()) {
    engine.log().Error("window: " + _window.error());
    return;
  }
  _last = Sdl().SDL_GetPerformanceCounter();
  engine.Service<Renderer>();
  engine.rendering = true;
}

FrameLoop::~FrameLoop() { _engine.rendering = false; }

bool FrameLoop::Frame() {
  ++_frame;
  Uint64 start = Sdl().SDL_GetPerformanceCounter();
  if (!_window.PumpEvents() || (_options.stopRequested && _options.stopRequested())) return false;
  // Recorded times come before the fixed time, and that before the clock. With three recorded,
  // frames 1 to 3 take entries 0 to 2 and frame 4 falls through.
  const bool recorded = static_cast<size_t>(_frame) <= _options.frameTimes.size();
  float dt = recorded                      ? _options.frameTimes[static_cast<size_t>(_frame - 1)]
             : _options.fixedDeltaTime > 0 ? _options.fixedDeltaTime
             : _frame == 1                 ? Engine::kHeadlessDeltaTime
                                           : static_cast<float>(static_cast<double>(start - _last) /
                                                static_cast<double>(Sdl().SDL_GetPerformanceFrequency()));
  _last = start;
  if (_options.beforeStep) _options.beforeStep(dt);
  _engine.Step(dt);
  // Frames count from 1, so a limit of 0 never matches and the run has no last frame.
  bool lastFrame = _frame == _options.frames;
  if (lastFrame && !_options.screenshotPath.empty()) {
    if (_window.SaveScreenshot(_options.screenshotPath)) {
      _engine.log().Line("screenshot written to " + _options.screenshotPath);
    } else {
      _engine.log().Error("screenshot: " + _window.error());
      _exitCode = 1;
    }
  }
  _window.Present();
  return !lastFrame;
}

}  // namespace platform::sdl
