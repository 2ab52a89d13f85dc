#include "player/fps_mode.h"

#include "platform/registry.h"

void FpsMode::ResetMode() {}

SLING_COMPONENT(FpsMode) { type.Operation("ResetMode", &FpsMode::ResetMode); }
