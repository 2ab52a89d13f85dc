#pragma once
// The look input of the aim camera: how far the finger moved on the look pad this frame.

#include "base/singleton.h"
#include "platform/math.h"
#include "player/inputs.h"

class FP_Input : public Singleton<FP_Input> {
 public:
  Inputs mobileInputs;

  /// The pad's movement this frame in pixels, or none without a pad.
  platform::Vector2 LookInput() const;
};
