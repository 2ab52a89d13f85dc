#include "ui/ui_elements.h"

#include "platform/registry.h"

SLING_COMPONENT(UIElements) { type.Field("aimDotImg", &UIElements::aimDotImg); }
