#pragma once
// The pose state shared by every part; it survives level loads and lives in the game session.

#include "base/game_session.h"
#include "base/global_constants.h"

class GlobalVariable {
 public:
  using PoseMods = GlobalConstants::PoseMods;

  /// The current pose; Move before anything sets it.
  static PoseMods& poseMod(platform::Engine& engine) { return GameSession::Of(engine).poseMod; }

  /// At a station (free or aiming): the aim camera follows the drag.
  static bool CanSwerveFps(platform::Engine& engine) {
    PoseMods pose = poseMod(engine);
    return pose == PoseMods::Free || pose == PoseMods::Aim;
  }
  static bool IsFpsAim(platform::Engine& engine) { return poseMod(engine) == PoseMods::Aim; }
  /// Whether the player can aim now: playing, in the aiming pose, and seeing through the aim
  /// camera (not a scripted shot). The crosshair and the aim dot show only then.
  static bool CanAim(platform::Engine& engine);
};
