/*
 * Registers a component type without fields, operations or checks.
 */
#include "events/node_holder.h"

#include "platform/registry.h"

SLING_COMPONENT(NodeHolder) {}
