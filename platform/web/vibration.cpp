#include "platform/web/vibration.h"

#include <emscripten.h>

namespace platform {

namespace {

constexpr int kSoftDuration = 40;  // [Units: ms]

EM_JS(int, CanVibrate, (), { return typeof navigator.vibrate == "function" ? 1 : 0; });

// Browsers refuse, with a complaint in the console, to vibrate a page that was never touched
// (the bot's and the scripts' runs): those pulses stay silent.
EM_JS(void, Vibrate, (int milliseconds), {
  if (!navigator.userActivation || navigator.userActivation.hasBeenActive) navigator.vibrate(milliseconds);
});

}  // namespace

bool AttachVibration(HapticService& haptics) {
  if (!CanVibrate()) return false;
  haptics.SetDevice([] { Vibrate(kSoftDuration); });
  return true;
}

}  // namespace platform
