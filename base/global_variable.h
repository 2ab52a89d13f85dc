#pragma once
// The process-wide pose state; it survives level loads.

#include "base/global_constants.h"

class GlobalVariable {
 public:
  using PoseMods = GlobalConstants::PoseMods;

  /// The current pose; Move before anything sets it.
  static inline PoseMods poseMod = PoseMods::Move;

  /// At a station (free or aiming): the aim camera follows the drag.
  static bool CanSwerveFps() { return poseMod == PoseMods::Free || poseMod == PoseMods::Aim; }
  static bool IsFpsAim() { return poseMod == PoseMods::Aim; }
};
