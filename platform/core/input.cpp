/*
 * Queues pointer events as they arrive and folds them into one pointer state per frame, when
 * Engine::Step calls BeginFrame.
 */
#include "platform/input.h"

namespace platform {

void Input::QueuePress(Vector2 position, bool touch) { _queue.push_back({Kind::Press, position, true, touch}); }
void Input::QueueMove(Vector2 position) { _queue.push_back({Kind::Move, position, true}); }
void Input::QueueRelease() { _queue.push_back({Kind::Release, {}, false}); }
void Input::QueueRelease(Vector2 position) { _queue.push_back({Kind::Release, position, true}); }

// Listeners see the raw events before the pointer changes. A press and release within one frame
// set both wentDown and wentUp, so a quick tap is not lost; a repeated press while held sets
// neither.
void Input::BeginFrame() {
  _frameListeners.Call(std::span<const Event>(_queue));
  _pointer.wentDown = false;
  _pointer.wentUp = false;
  for (const Event& e : _queue) {
    if (e.hasPosition) _pointer.position = e.position;
    switch (e.kind) {
      case Kind::Press:
        if (!_pointer.held) _pointer.wentDown = true;
        _pointer.held = true;
        _pointer.touch = e.touch;
        break;
      case Kind::Release:
        if (_pointer.held) _pointer.wentUp = true;
        _pointer.held = false;
        break;
      case Kind::Move: break;
    }
  }
  _queue.clear();
}

}  // namespace platform
