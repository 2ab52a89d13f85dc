#pragma once
// Lazy single-instance access to a manager placed in the scene.
//
// Instance(engine) finds the first active component of type T in that engine's scene and
// caches it in the engine's game session. The cache is re-tested on every read: once the
// component is destroyed the next read searches again. The base never creates, registers or
// keeps alive a component. The game runs on one thread, so the lookup takes no lock.

#include "base/game_session.h"
#include "platform/engine.h"
#include "platform/scene.h"

template <class T>
class Singleton : public platform::Component {
 public:
  /// The scene's component of type T, or null when the scene has none.
  static T* Instance(platform::Engine& engine) { return GameSession::Of(engine).Instance<T>(); }
};
