/*
 * Folds SDL mouse and touch events into one stream of presses, moves and releases on the engine's
 * input, in pixels from the bottom left. Touches are tracked in a list whose front drives the
 * pointer; a mouse event needs no list, but mouse motion is dropped while a touch is driving.
 */
#include "platform/sdl/pointer_events.h"

#include <algorithm>

namespace platform::sdl {

void PointerEvents::Handle(const SDL_Event& event, Input& input, Vector2 windowSize, Vector2 drawableSize,
                           bool multiTouch) {
  // Window units to pixels with the origin at the bottom left.
  auto fromWindow = [&](int x, int y) {
    // A window of zero width or height would divide by zero, so the scale falls back to 1.
    float sx = windowSize.x > 0 ? drawableSize.x / windowSize.x : 1;
    float sy = windowSize.y > 0 ? drawableSize.y / windowSize.y : 1;
    // SDL counts y downwards: in an 800x600 window with 1600x1200 pixels, (100, 50) becomes (200,
    // 1100).
    return Vector2(x * sx, drawableSize.y - y * sy);
  };
  auto fromTouch = [&](float x, float y) { return Vector2(x * drawableSize.x, (1 - y) * drawableSize.y); };

  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
      input.QueuePress(fromWindow(event.button.x, event.button.y));
      return;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
      input.QueueRelease(fromWindow(event.button.x, event.button.y));
      return;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || _touchPrimary) return;
      input.QueueMove(fromWindow(event.motion.x, event.motion.y));
      return;
    case SDL_FINGERDOWN: {
      // A finger ignored here never enters the list, so its later motion and lift find nothing and
      // return.
      if (!_fingers.empty() && !multiTouch) return;
      Vector2 at = fromTouch(event.tfinger.x, event.tfinger.y);
      _fingers.push_back({event.tfinger.fingerId, at});
      if (_fingers.size() == 1) {
        _touchPrimary = true;
        input.QueuePress(at, /*touch=*/true);
      }
      return;
    }
    case SDL_FINGERMOTION: {
      auto it = std::find_if(_fingers.begin(), _fingers.end(),
                             [&](const Finger& f) { return f.id == event.tfinger.fingerId; });
      if (it == _fingers.end()) return;
      // Secondary fingers are updated silently, so that a takeover presses at their latest
      // position.
      it->position = fromTouch(event.tfinger.x, event.tfinger.y);
      if (it == _fingers.begin()) input.QueueMove(it->position);
      return;
    }
    case SDL_FINGERUP: {
      auto it = std::find_if(_fingers.begin(), _fingers.end(),
                             [&](const Finger& f) { return f.id == event.tfinger.fingerId; });
      if (it == _fingers.end()) return;
      // Must be worked out before the erase, which invalidates the iterator and moves the next
      // finger to the front.
      bool wasPrimary = it == _fingers.begin();
      _fingers.erase(it);
      if (!wasPrimary) return;
      input.QueueRelease(fromTouch(event.tfinger.x, event.tfinger.y));
      if (!_fingers.empty()) input.QueuePress(_fingers.front().position, /*touch=*/true);  // the next takes over
      _touchPrimary = !_fingers.empty();
      return;
    }
    default: return;
  }
}

}  // namespace platform::sdl
