/*
 * Registers the component and exposes jumpData as its one data field.
 */
#include "enemies/agent_jump.h"

#include "platform/registry.h"

SLING_COMPONENT(AgentJump) { type.Field("jumpData", &AgentJump::jumpData); }
