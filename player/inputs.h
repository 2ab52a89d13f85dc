#pragma once
// The holder of the touch controls that the look input reads.

class FP_Lookpad;

struct Inputs {
  /// The scene's look pad, or null when it has none.
  FP_Lookpad* lookPad() const;
};
