#include "enemies/dead_insect.h"

#include "platform/registry.h"

SLING_COMPONENT(DeadInsect) {}
