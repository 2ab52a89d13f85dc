#include "weapon/sling_crosshair.h"

#include "platform/registry.h"

SLING_COMPONENT(SlingCrosshair) {}
