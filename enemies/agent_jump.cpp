/*
 * Registers AgentJump's single field, the jump data that AgentLinkMover reads.
 */
#include "enemies/agent_jump.h"

#include "platform/registry.h"

SLING_COMPONENT(AgentJump) {
  type.Field("jumpData", &AgentJump::jumpData, {.meaning = "how insects cross the link this module covers"});
}
