#include "enemies/insect.h"

#include "platform/registry.h"

SLING_COMPONENT(Insect) {}
