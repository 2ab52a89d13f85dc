/*
 * Finds the current station through the static currentLevel; a missing level and a level without a
 * station give the same log line and null.
 */
#include "flow/checked.h"

#include "flow/korv_base_manager.h"
#include "level/level_manager.h"

GlobalConstants::Station* CheckedStation(const platform::Component& caller) {
  LevelManager* level = KorvBaseManager::currentLevel.get();
  GlobalConstants::Station* station = level ? level->CurrentStation() : nullptr;
  if (!station) caller.engine().log().Error(std::string(caller.typeName()) + ": no current station");
  return station;
}
