/*
 * Registers InsectBase without fields, for derived components to name as base.
 */
#include "enemies/insect_base.h"

#include "platform/registry.h"

SLING_COMPONENT(InsectBase) {}
