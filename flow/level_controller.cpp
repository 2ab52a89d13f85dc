/*
 * Registers a component with no fields, which data may still name.
 */
#include "flow/level_controller.h"

#include "platform/registry.h"

SLING_COMPONENT(LevelController) {}
