#pragma once
// The root component of a level template: its ordered stations, which of them is switched on,
// and the move to the next station or to the win once a station's insects are all dead.

#include <vector>

#include "base/global_constants.h"
#include "platform/event_hook.h"
#include "platform/scene.h"

class Insect;
class KorvBaseManager;

class LevelManager : public platform::Component {
 public:
  int currentStationIndex = 0;  // index into stations
  /// A failure here still advances the level number; the fail panel comes sooner.
  bool isLastLevel = false;
  /// Shots are explosive; copied from the interface's explosive toggle on creation.
  bool isExplosiveLevel = false;
  /// Visited in list order; at least one.
  std::vector<GlobalConstants::Station> stations;
  /// Where the character is placed when the level starts.
  platform::Ref<platform::Transform> fpsStartpos;
  bool isLevelFinished = false;
  float nextstationWaitDuration = 0.5f;  // game time, >= 0 [Units: s]

  /// The station the character is at or walking to; null when the index is outside stations.
  GlobalConstants::Station* CurrentStation();

  void OnCreate() override;

  /// Starts the level; runs through the game-state manager's loadLevelEvent.
  void OnStart();
  /// A dying insect leaves the current station.
  void RemoveEnemy(Insect* enemy);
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

/// The current level's current station, or null after logging "<caller>: no current station".
GlobalConstants::Station* CheckedStation(const platform::Component& caller);
