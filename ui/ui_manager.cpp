#include "ui/ui_manager.h"

#include "platform/registry.h"

void UIManager::ActivateExplosiveToggle(int /*currentLevel*/) {}

SLING_COMPONENT(UIManager) {
  type.Field("isExplosiveToggle", &UIManager::isExplosiveToggle)
      .Field("levelTxt", &UIManager::levelTxt)
      .Field("gainedCurrencyText", &UIManager::gainedCurrencyText)
      .Field("secondaryCurrencyText", &UIManager::secondaryCurrencyText)
      .Field("primaryCurrencyTextsList", &UIManager::primaryCurrencyTextsList)
      .Operation("ActivateExplosiveToggle", &UIManager::ActivateExplosiveToggle);
}
