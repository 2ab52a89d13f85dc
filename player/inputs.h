#pragma once
// The holder of the touch controls that the look input reads.

class FP_Lookpad;
namespace platform {
class Engine;
}

struct Inputs {
  /// The scene's look pad, or null when it has none.
  FP_Lookpad* lookPad(platform::Engine& engine) const;
};
