/*
 * Registers the zone on top of TriggerZone, which supplies both hooks.
 */
#include "events/on_trigger_animations.h"

#include "platform/registry.h"

SLING_COMPONENT(OnTriggerAnimations) { type.Base<TriggerZone>(); }
