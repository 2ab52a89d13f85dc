#include "weapon/sling_controller.h"

#include "platform/registry.h"

void SlingController::ChangeSling(int /*currentLevelIndex*/) {}

SLING_COMPONENT(SlingController) { type.Operation("ChangeSling", &SlingController::ChangeSling); }
