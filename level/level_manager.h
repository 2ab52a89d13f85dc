#pragma once
// The root component of a level template: its ordered stations, which of them is switched on,
// and the move to the next station or to the win once a station's insects are all dead.

#include <vector>

#include "base/game_session.h"
#include "base/level_state.h"
#include "platform/event_hook.h"
#include "platform/scene.h"

class Insect;

class LevelManager : public LevelState {
 public:
  /// The loaded level, or null before the first load.
  static LevelManager* Current(platform::Engine& engine) {
    return dynamic_cast<LevelManager*>(GameSession::Of(engine).currentLevel.get());
  }

  void OnCreate() override;

  /// Starts the level; runs through the game-state manager's loadLevelEvent.
  void OnStart();
  void RemoveEnemy(Insect* enemy) override;
  /// Moves on when the current station has no insect left; isByPassStation when a zone
  /// skips the station.
  void CheckEnemiesCount(bool isByPassStation);
  /// Switches on the current station's surfaces, links and insects, and the others' off.
  void EnableDisableStations();
  void IncreaseStationIndex();

 private:
  /// The end of the wait after a cleared station: the stations switch and the character leaves.
  void GoToNextStation(bool isByPassStation);

  platform::Subscription _onStart;
};
