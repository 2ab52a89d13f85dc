#pragma once
// The haptic pulse on a game controller's rumble motors.

#include "platform/haptics.h"

namespace platform {

/// Makes soft pulses rumble the first game controller present at the time of the pulse.
/// False when the controller subsystem cannot start; pulses are then only recorded.
bool AttachControllerRumble(HapticService& haptics);

}  // namespace platform
