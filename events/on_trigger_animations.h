#pragma once
// A zone with enter and leave hooks only, for the animations a level plays as the player
// passes.

#include "events/trigger_zone.h"

class OnTriggerAnimations : public TriggerZone {};
