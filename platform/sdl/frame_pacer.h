#pragma once
// When the window's next frame may start under the game's frame rate target.

#include <cstdint>

namespace platform::sdl {

/// Frames fall due on a steady beat, so that sleeping in whole milliseconds does not add up to
/// a faster rate than the target; a late frame starts the beat again. A run at a fixed frame
/// time (a screenshot) is not paced: its frames are not tied to the clock, so it draws as fast
/// as it can.
class FramePacer {
 public:
  /// ticksPerSecond of the clock that now readings come from; now is the start of the run.
  FramePacer(double ticksPerSecond, uint64_t now) : _ticksPerSecond(ticksPerSecond), _due(now) {}

  /// Ticks to wait after a frame that ended at now, before the next one starts.
  uint64_t Wait(uint64_t now, int targetFrameRate, bool fixedFrameTime);

 private:
  double _ticksPerSecond;
  uint64_t _due;  // when the next frame may start
};

}  // namespace platform::sdl
