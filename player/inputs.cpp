/*
 * Looks the pad up in the engine at each call, storing nothing.
 */
#include "player/inputs.h"

#include "platform/registry.h"
#include "player/fp_lookpad.h"

FP_Lookpad* Inputs::lookPad(platform::Engine& engine) const { return FP_Lookpad::Instance(engine); }

SLING_RECORD(Inputs, Inputs) {}
