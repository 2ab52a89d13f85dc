#pragma once
// The window's run one frame at a time, so that either a loop of our own or the browser's
// animation frames can drive it.

#include <SDL2/SDL_timer.h>

#include <cstdint>

#include "platform/window.h"

namespace platform::sdl {

/// Opens the window, makes the engine render, and steps, draws and shows a frame per call.
class FrameLoop {
 public:
  FrameLoop(Engine& engine, const WindowOptions& options);
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  /// False when the window could not be opened (the log says why).
  bool isOpen() const { return _window.isOpen(); }
  /// One frame: the window's events, the script's or the bot's input, the step, the screenshot
  /// after the last frame asked for, and the picture shown. False once the run is over: the
  /// window was closed, a stop was asked for or the last frame is done.
  bool Frame();
  /// 0, or 1 when the screenshot could not be written.
  int exitCode() const { return _exitCode; }

 private:
  Engine& _engine;
  const WindowOptions _options;  // a copy: the browser's frames outlive the caller's
  Window _window;
  Uint64 _last = 0;  // the clock at the start of the frame before
  int64_t _frame = 0;
  int _exitCode = 0;
};

}  // namespace platform::sdl
