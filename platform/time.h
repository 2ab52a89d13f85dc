#pragma once
// Frame time, time scale and the fixed physics step.

#include <cstdint>

namespace platform {

struct Time {
  /// Float frame times summed over a long session drift by far less than this: a wait or a
  /// delay due at 0.1 s is reached in the sixth frame at 60 fps, not the seventh. [Units: s]
  static constexpr double dueTimeSlack = 1e-6;
  /// Length of one physics step. [Units: s]
  static constexpr float fixedDeltaTime = 0.02f;
  /// Longest real frame the game will integrate; slower frames are clamped. [Units: s]
  static constexpr float maximumDeltaTime = 1.0f / 3.0f;

  /// Scaled time of the current frame. [Units: s]
  float deltaTime = 0;
  /// Frame time before the time scale. [Units: s]
  float unscaledDeltaTime = 0;
  /// 0 pauses everything that runs on game time. [Limit: >= 0]
  float timeScale = 1;
  /// Sum of the frame times so far. [Units: s]
  double time = 0;
  double unscaledTime = 0;
  /// Game time reached by the physics steps so far, the one being run included. [Units: s]
  double fixedTime = 0;
  /// Frames started so far; the first frame is 1.
  int64_t frameCount = 0;
};

/// Settings the game applies to the application; the window reads them.
struct AppSettings {
  /// Frames per second the loop aims for; -1 leaves it to the platform.
  int targetFrameRate = -1;
  /// 0 turns vertical sync off.
  int vSyncCount = 1;
  bool multiTouchEnabled = true;
};

}  // namespace platform
