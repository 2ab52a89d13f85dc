#pragma once
// The game's window: an OpenGL 3.3 core context in a resizable portrait window, the mouse and
// touch events fed to the engine's input, and the loop that steps and draws a frame at a time.
// The application settings (frame rate target, vertical sync, multi-touch) apply to it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace platform {

struct WindowOptions {
  int width = 540;   // portrait 9:16, shrunk to fit a smaller display [Units: px]
  int height = 960;  // [Units: px]
  std::string title = "sling";
  /// Stops after this many frames; 0 runs until the window is closed.
  int64_t frames = 0;
  /// When set, the last frame drawn is written there as PNG.
  std::string screenshotPath;
  /// Frame time of every frame instead of the real clock, for reproducible pictures;
  /// 0 uses the clock. [Units: s]
  float fixedDeltaTime = 0;
  /// The times of the first frames (a recorded run's), before fixedDeltaTime or the clock. [Units: s]
  std::vector<float> frameTimes;
  /// Called with each frame's time after the window's events and before the step, so that
  /// scripted input joins the frame like the user's.
  std::function<void(float deltaTime)> beforeStep;
  /// Asked before each frame; true ends the loop as closing the window does.
  std::function<bool()> stopRequested;
};

/// An open window with its context current; the engine's input hears its pointer events and
/// its screen size follows the drawable.
class Window {
 public:
  Window(Engine& engine, const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// False when the window or its context could not be made; error() says why.
  bool isOpen() const;
  const std::string& error() const;
  /// Feeds the pending window events to the input; false once the user asked to close.
  bool PumpEvents();
  /// Shows the frame just drawn.
  void Present();
  /// Writes the frame just drawn (call before Present) as PNG; false with error() set.
  bool SaveScreenshot(const std::string& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

/// Why no window can be shown here, or "" when a display is named. Asked before anything
/// else starts, since probing for a display server that is not there makes its client
/// library print complaints of its own ("XDG_RUNTIME_DIR is invalid or not set").
std::string NoDisplayReason();

/// Runs the game in a window until it is closed, a stop is requested or the frame count is
/// reached, with the engine's renderer drawing each frame. Returns 0, or 1 when the window
/// cannot be opened or the screenshot cannot be written (the log says why).
int RunWindow(Engine& engine, const WindowOptions& options);

}  // namespace platform
