#pragma once
// The primary pointer (mouse left button or first touch) as the gameplay sees it each frame.
// Screen coordinates are pixels with the origin at the bottom left, y growing upwards.

#include <functional>
#include <span>
#include <vector>

#include "platform/listeners.h"
#include "platform/math.h"

namespace platform {

struct PointerState {
  bool wentDown = false;  // pressed during this frame
  bool wentUp = false;    // released during this frame
  bool held = false;      // down at the end of this frame's input
  Vector2 position;       // last known position [Units: px]
  bool touch = false;     // a finger, which is over the screen only while it is down
};

/// Pointer events arrive between frames (from the window or a script) and are folded into one
/// PointerState at the start of each frame.
class Input {
 public:
  /// One pointer event as it was queued.
  struct Event {
    enum class Kind { Press, Move, Release };
    Kind kind;
    Vector2 position;
    bool hasPosition;
    bool touch = false;
  };

  /// A press by the mouse, or by a finger when touch is set.
  void QueuePress(Vector2 position, bool touch = false);
  void QueueMove(Vector2 position);
  void QueueRelease();
  void QueueRelease(Vector2 position);

  /// Folds the queued events into this frame's state; called by the frame loop.
  void BeginFrame();
  /// Listeners hear each frame's events, in order, as the frame folds them in (a recording
  /// of the run), until their subscription goes.
  Subscription AddFrameListener(std::function<void(std::span<const Event>)> listener) {
    return _frameListeners.Add(std::move(listener));
  }

  const PointerState& pointer() const { return _pointer; }
  bool GetPointerDown() const { return _pointer.wentDown; }
  bool GetPointerUp() const { return _pointer.wentUp; }
  bool GetPointer() const { return _pointer.held; }
  Vector2 pointerPosition() const { return _pointer.position; }

  /// Size of the screen the pointer lives on. [Units: px]
  Vector2 screenSize{540, 960};

 private:
  using Kind = Event::Kind;
  std::vector<Event> _queue;
  Listeners<std::span<const Event>> _frameListeners;
  PointerState _pointer;
};

}  // namespace platform
