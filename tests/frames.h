#pragma once
// Running the frame loop from tests, at the headless frame time.

#include <cmath>

#include "platform/engine.h"

namespace test {

/// Runs `count` frames.
inline void StepFrames(platform::Engine& engine, int count = 1) {
  for (int i = 0; i < count; ++i) engine.Step(platform::Engine::kHeadlessDeltaTime);
}

/// Runs the frames that make up `seconds` of game time at a time scale of 1, to the nearest frame.
inline void StepSeconds(platform::Engine& engine, float seconds) {
  StepFrames(engine, static_cast<int>(std::lround(seconds * 60)));
}

}  // namespace test
