#pragma once
// Sound through SDL2_mixer.

#include "platform/audio.h"

namespace platform {

/// Gives the audio service a mixer on the machine's audio output; with silent, or when there
/// is no output to open, on SDL's silent driver, which mixes the same way and is heard by no
/// one (headless runs, machines without sound). False only when not even that starts.
bool AttachMixer(AudioService& audio, bool silent);

}  // namespace platform
