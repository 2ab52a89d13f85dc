#pragma once
// The loaded level as every layer reads it: its ordered stations, which of them is current and
// the level's flags. LevelManager, in the level layer above, runs it; the game session holds
// the loaded one.

#include <vector>

#include "base/global_constants.h"
#include "platform/scene.h"

class Insect;

class LevelState : public platform::Component {
 public:
  int currentStationIndex = 0;
  bool isLastLevel = false;
  bool isExplosiveLevel = false;
  std::vector<GlobalConstants::Station> stations;
  platform::Ref<platform::Transform> fpsStartpos;
  bool isLevelFinished = false;
  float nextstationWaitDuration = 0.5f;

  /// The station the character is at or walking to; null when the index is outside stations.
  GlobalConstants::Station* CurrentStation() {
    if (currentStationIndex < 0 || currentStationIndex >= static_cast<int>(stations.size())) return nullptr;
    return &stations[currentStationIndex];
  }

  /// A dying insect leaves the current station.
  virtual void RemoveEnemy(Insect* enemy) = 0;
};

/// The loaded level's current station; null when no level is loaded or its index is outside.
GlobalConstants::Station* CurrentStation(platform::Engine& engine);
/// CurrentStation, or null after logging "<caller>: no current station".
GlobalConstants::Station* CheckedStation(const platform::Component& caller);
