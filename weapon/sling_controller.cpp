/*
 * Sets both sling models from one comparison, so they can't both be switched on by the same call;
 * a model that isn't set is skipped.
 */
#include "weapon/sling_controller.h"

#include "platform/registry.h"

void SlingController::ChangeSling(int currentLevelIndex) {
  // Inclusive, with no lower bound: zero or a negative number also selects the primary.
  bool primary = currentLevelIndex <= kLastPrimaryLevel;
  if (platform::GameObject* model = primarySling.get()) model->SetActive(primary);
  if (platform::GameObject* model = secondarySling.get()) model->SetActive(!primary);
}

SLING_COMPONENT(SlingController) {
  type.Field("primarySling", &SlingController::primarySling, {.meaning = "the model held up to level 5"})
      .Field("secondarySling", &SlingController::secondarySling, {.meaning = "the model held from level 6 on"})
      .Operation("ChangeSling", &SlingController::ChangeSling);
}
