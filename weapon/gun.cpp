#include "weapon/gun.h"

#include "platform/registry.h"

void Gun::ReloadNoAnimation() {}

SLING_COMPONENT(Gun) { type.Operation("ReloadNoAnimation", &Gun::ReloadNoAnimation); }
