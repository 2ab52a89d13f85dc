/*
 * Hands on the look pad's movement for this frame, or a zero vector when there is no pad.
 */
#include "player/fp_input.h"

#include "platform/registry.h"
#include "player/fp_lookpad.h"

platform::Vector2 FP_Input::LookInput() const {
  if (FP_Lookpad* pad = mobileInputs.lookPad(engine())) return pad->LookInput();
  return {};
}

SLING_COMPONENT(FP_Input) {
  type.Field("mobileInputs", &FP_Input::mobileInputs, {.meaning = "the touch controls the look input reads"});
}
