#pragma once
// The root component of a level template: its ordered stations, which of them is switched on,
// and the move to the next station or to the win once a station's insects are all dead.

#include <vector>

#include "level/global_constants.h"
#include "platform/event_hook.h"
#include "platform/scene.h"

class Insect;
class KorvBaseManager;

class LevelManager : public platform::Component {
 public:
  int currentStationIndex = 0;
  bool isLastLevel = false;
  bool isExplosiveLevel = false;
  std::vector<GlobalConstants::Station> stations;
  platform::Ref<platform::Transform> fpsStartpos;
  bool isLevelFinished = false;
  float nextstationWaitDuration = 0.5f;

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
