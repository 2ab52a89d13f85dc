#pragma once
// The game's state that outlives any one component: the level in play and its corpses, the pose,
// the spare manager's level number, and where the single-instance managers are. One per engine,
// made on first use and dropped with the engine, so two engines in one process share nothing.

#include <vector>

#include "base/global_constants.h"
#include "platform/engine.h"
#include "platform/scene.h"

class DeadInsect;
class LevelState;

class GameSession {
 public:
  explicit GameSession(platform::Engine& engine) : _engine(engine) {}

  static GameSession& Of(platform::Engine& engine) { return engine.Service<GameSession>(); }

  /// Number of the level being played or to be played next; 1 is the first.
  int currentLevelIndex = 0;
  /// The loaded level; empty before the first load.
  platform::Ref<LevelState> currentLevel;
  /// Corpses of the level, destroyed by the next GetLastLevel.
  std::vector<platform::Ref<DeadInsect>> deadInsectsList;
  /// The current pose; Move before anything sets it.
  GlobalConstants::PoseMods poseMod = GlobalConstants::PoseMods::Move;
  /// The spare game manager's level number, kept apart from the game-state manager's.
  int spareLevelIndex = 0;
  /// The player's factor on the aim's turn, from the sensitivity slider; 1 as designed.
  float aimSensitivity = 1;
  /// True while a pointer is over a pointer-up handler's element; one flag for every handler.
  bool isMouseEnter = false;

  /// The scene's first active component of type T (a class or an interface that components
  /// implement), cached until it is destroyed; null when there is none.
  template <class T>
  T* Instance() {
    const size_t slot = platform::TypeSlot<T>();
    if (slot >= _instances.size()) _instances.resize(slot + 1);
    Cached& cached = _instances[slot];
    if (cached.owner.get() && cached.target) return static_cast<T*>(cached.target);
    T* found = _engine.scene().template FindFirst<T>();
    cached = {found ? dynamic_cast<platform::Component*>(found) : nullptr, found};
    return found;
  }

 private:
  struct Cached {
    platform::Ref<platform::Component> owner;  // tells when the target is gone
    void* target = nullptr;                    // the owner seen as the type asked for
  };
  platform::Engine& _engine;
  std::vector<Cached> _instances;  // by platform::TypeSlot
};
