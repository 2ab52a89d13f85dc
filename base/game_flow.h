#pragma once
// The game-state manager as every layer beneath it sees it: the game state, the hooks it fires
// as the game moves between menu, play, win and fail, and the two ends of a level attempt.
// KorvBaseManager, in the game flow above, is the one that implements it.

#include <cstdint>
#include <string_view>

#include "base/game_session.h"
#include "platform/event_hook.h"

class GameFlow {
 public:
  enum class GameStates : int32_t { Main = 0, Fail = 1, Win = 2, Pause = 3, Play = 4, Walk = 5 };
  /// What failed a level attempt, for the fail panel's words.
  enum class FailCauses : int32_t { RatsGotAway = 0, FuelCan = 1, OutOfStones = 2 };

  virtual ~GameFlow() = default;

  /// The scene's game-state manager, or null when it has none.
  static GameFlow* Instance(platform::Engine& engine) { return GameSession::Of(engine).Instance<GameFlow>(); }
  /// The manager's type name, for messages about a missing manager.
  static constexpr std::string_view kTypeName = "KorvBaseManager";

  platform::EventHook<> loadLevelEvent;
  platform::EventHook<> destroyLevelEvent;
  platform::EventHook<> mainMenuEvent;
  platform::EventHook<> gameplayEvent;
  platform::EventHook<> winEvent;
  platform::EventHook<> failEvent;
  GameStates gameState = GameStates::Play;
  /// Why the last attempt failed; RatsGotAway when nothing named a cause.
  FailCauses failCause = FailCauses::RatsGotAway;

  virtual void WinState() = 0;
  virtual void FailState() = 0;
  /// FailState for a named cause; an attempt that has already ended keeps the cause it ended with.
  virtual void FailFor(FailCauses cause) = 0;
  /// Enters a state and records it in the trace.
  virtual void SetGameState(GameStates state) = 0;
};
