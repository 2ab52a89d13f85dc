#pragma once
// Turns SDL mouse and touch events into the primary pointer of the engine's input.

#include <SDL2/SDL_events.h>

#include <vector>

#include "platform/input.h"

namespace platform::sdl {

/// The primary pointer is the left mouse button or the first touch. With multi-touch off
/// other touches are ignored; with it on, the oldest remaining touch takes over when the
/// primary one lifts.
class PointerEvents {
 public:
  /// windowSize in the window's units (mouse coordinates), drawableSize in pixels.
  void Handle(const SDL_Event& event, Input& input, Vector2 windowSize, Vector2 drawableSize, bool multiTouch);

 private:
  struct Finger {
    SDL_FingerID id;
    Vector2 position;  // [Units: px]
  };
  std::vector<Finger> _fingers;  // touches down, oldest first, the primary one at the front
  bool _touchPrimary = false;    // a touch drives the pointer now
};

}  // namespace platform::sdl
