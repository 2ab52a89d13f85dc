/*
 * Registers the node's one link so that scene data can set it.
 */
#include "events/node_holder.h"

#include "platform/registry.h"

SLING_COMPONENT(NodeHolder) { type.Field("nextPoint", &NodeHolder::nextPoint); }
