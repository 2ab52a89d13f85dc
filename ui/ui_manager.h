#pragma once
// The interface manager: panels, texts and settings toggles. So far it holds the texts and
// the explosive toggle that the game flow writes and reads; panel switching, pause and the
// toggles' handlers come with the interface.

#include <vector>

#include "flow/singleton.h"
#include "platform/ui.h"

class UIManager : public Singleton<UIManager> {
 public:
  platform::Ref<platform::UiToggle> isExplosiveToggle;
  platform::Ref<platform::UiText> levelTxt;
  platform::Ref<platform::UiText> gainedCurrencyText;
  platform::Ref<platform::UiText> secondaryCurrencyText;
  std::vector<platform::Ref<platform::UiText>> primaryCurrencyTextsList;

  /// Shows or hides the explosive toggle from the stored unlock; called at every level load.
  void ActivateExplosiveToggle(int currentLevel);
};
