#pragma once
// A smaller game manager: loads level templates by number in place of the previous one and
// advances the number on a win, with no game states, statistics or interface.

#include "flow/singleton.h"
#include "platform/event_hook.h"
#include "platform/scene.h"

class GameManagerYedek : public Singleton<GameManagerYedek> {
 public:
  /// The level number to load; kept apart from the game-state manager's.
  static inline int currentLevelIndex = 0;
  platform::Ref<platform::GameObject> currentLevel;
  platform::EventHook<> loadLevelEvent;
  platform::EventHook<> destroyLevelEvent;
  platform::EventHook<> winEvent;
  platform::EventHook<> failEvent;

  /// Puts the static number back as at process start.
  static void ResetStatics() { currentLevelIndex = 0; }

  void OnCreate() override;
  void LoadLevel(int levelIndex);
  void GetLastLevel();
  /// Fires winEvent, then stores the next level number.
  void WinState();
  void FailState();
};
