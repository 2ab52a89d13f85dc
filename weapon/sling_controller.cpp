/*
 * Switches the held sling by level number: level 5 still shows the primary model and level 6 the
 * secondary, and an unset reference is skipped without affecting the other.
 */
#include "weapon/sling_controller.h"

#include "platform/registry.h"

void SlingController::ChangeSling(int currentLevelIndex) {
  bool primary = currentLevelIndex <= kLastPrimaryLevel;
  if (platform::GameObject* model = primarySling.get()) model->SetActive(primary);
  if (platform::GameObject* model = secondarySling.get()) model->SetActive(!primary);
}

SLING_COMPONENT(SlingController) {
  type.Field("primarySling", &SlingController::primarySling)
      .Field("secondarySling", &SlingController::secondarySling)
      .Operation("ChangeSling", &SlingController::ChangeSling);
}
