#pragma once
// The haptic pulse on a phone's vibration motor, through the browser.

#include "platform/haptics.h"

namespace platform {

/// Makes soft pulses vibrate the phone where the browser can. False when it has no vibration
/// call (most desktop browsers); pulses are then only recorded.
bool AttachVibration(HapticService& haptics);

}  // namespace platform
