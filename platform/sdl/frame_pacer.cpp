/*
 * Keeps one running due time; a frame that finishes past it resets it to now and waits zero.
 */
#include "platform/sdl/frame_pacer.h"

#include <algorithm>

namespace platform::sdl {

uint64_t FramePacer::Wait(uint64_t now, int targetFrameRate, bool fixedFrameTime) {
  if (fixedFrameTime || targetFrameRate <= 0) return 0;
  // With 1000 ticks per second and a target of 60, each beat adds 16 ticks.
  _due = std::max(_due + static_cast<uint64_t>(_ticksPerSecond / targetFrameRate), now);
  return _due - now;
}

}  // namespace platform::sdl
