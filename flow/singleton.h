#pragma once
// Lazy single-instance access to a manager placed in the scene.
//
// Instance() finds the first active component of type T in the scene of the running engine
// and caches it. The cache is re-tested on every read: once the component is destroyed (or
// belongs to an engine that is no longer the running one) the next read searches again. The
// base never creates, registers or keeps alive a component.

#include <mutex>

#include "platform/engine.h"
#include "platform/scene.h"

template <class T>
class Singleton : public platform::Component {
 public:
  /// The scene's component of type T, or null when the scene has none.
  static T* Instance() {
    std::lock_guard lock(_lock);
    platform::Engine* running = platform::Engine::Current();
    T* cached = _instance.get();
    if (!cached || !running || &cached->engine() != running) {
      cached = running ? running->scene().template FindFirst<T>() : nullptr;
      _instance = cached;
    }
    return cached;
  }

 private:
  inline static std::mutex _lock;
  inline static platform::Ref<T> _instance;
};
