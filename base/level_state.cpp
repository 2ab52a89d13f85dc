#include "base/level_state.h"

#include <string>

#include "base/game_session.h"
#include "platform/engine.h"

GlobalConstants::Station* CheckedStation(const platform::Component& caller) {
  LevelState* level = GameSession::Of(caller.engine()).currentLevel.get();
  GlobalConstants::Station* station = level ? level->CurrentStation() : nullptr;
  if (!station) caller.engine().log().Error(std::string(caller.typeName()) + ": no current station");
  return station;
}
