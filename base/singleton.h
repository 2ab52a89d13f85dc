#pragma once
// Lazy single-instance access to a manager placed in the scene.
//
// Instance(engine) finds the first active component of type T in that engine's scene and
// caches it. The cache is re-tested on every read: once the component is destroyed (or
// belongs to another engine) the next read searches again. The base never creates, registers
// or keeps alive a component. The game runs on one thread, so the lookup takes no lock.

#include "platform/engine.h"
#include "platform/scene.h"

template <class T>
class Singleton : public platform::Component {
 public:
  /// The scene's component of type T, or null when the scene has none.
  static T* Instance(platform::Engine& engine) {
    T* cached = _instance.get();
    if (!cached || &cached->engine() != &engine) {
      cached = engine.scene().template FindFirst<T>();
      _instance = cached;
    }
    return cached;
  }

 private:
  inline static platform::Ref<T> _instance;
};
