#include "player/inputs.h"

#include "platform/registry.h"
#include "player/fp_lookpad.h"

FP_Lookpad* Inputs::lookPad() const { return FP_Lookpad::Instance(); }

SLING_RECORD(Inputs, Inputs) {}
