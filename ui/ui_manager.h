#pragma once
// The interface manager: panels, texts and settings toggles. So far it holds the texts and
// the explosive toggle that the game flow writes and reads; panel switching, pause and the
// toggles' handlers come with the interface.

#include <vector>

#include "flow/singleton.h"
#include "ui/ui_widgets.h"

class UIManager : public Singleton<UIManager> {
 public:
  platform::Ref<UiToggle> isExplosiveToggle;
  platform::Ref<UiText> levelTxt;
  platform::Ref<UiText> gainedCurrencyText;
  platform::Ref<UiText> secondaryCurrencyText;
  std::vector<platform::Ref<UiText>> primaryCurrencyTextsList;

  /// Shows or hides the explosive toggle from the stored unlock; called at every level load.
  void ActivateExplosiveToggle(int currentLevel);
};
