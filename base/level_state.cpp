/*
 * Reaches the current station through the game session. The pointer leads into the level's own
 * vector, so it is valid only until that vector reallocates or the level is destroyed.
 */
#include "base/level_state.h"

#include <string>

#include "base/game_session.h"
#include "platform/engine.h"

GlobalConstants::Station* CurrentStation(platform::Engine& engine) {
  LevelState* level = GameSession::Of(engine).currentLevel.get();
  return level ? level->CurrentStation() : nullptr;
}

GlobalConstants::Station* CheckedStation(const platform::Component& caller) {
  GlobalConstants::Station* station = CurrentStation(caller.engine());
  if (!station) caller.engine().log().Error(std::string(caller.typeName()) + ": no current station");
  return station;
}
