#pragma once
// The interface manager: shows one of the five panels as the game state moves, pauses the
// game, owns the texts other parts write, relays the sound and vibration switches, manages the
// explosive toggle with its one-time tutorial finger, and answers whether the pointer is over
// the interface so that a touch on a button neither aims nor shoots.

#include <string_view>
#include <vector>

#include "base/game_flow.h"
#include "base/singleton.h"
#include "platform/event_hook.h"
#include "platform/tween.h"
#include "platform/ui.h"

class UIManager : public Singleton<UIManager> {
 public:
  platform::Ref<platform::GameObject> startPanel;
  platform::Ref<platform::GameObject> gameplayPanel;
  platform::Ref<platform::GameObject> winPanel;
  platform::Ref<platform::GameObject> failPanel;
  platform::Ref<platform::GameObject> pausePanel;
  platform::Ref<platform::GameObject> headshotPanel;
  platform::Ref<platform::UiToggle> isExplosiveToggle;
  platform::Ref<platform::GameObject> tutorialFinger;
  platform::Ref<platform::UiText> levelTxt;
  platform::Ref<platform::UiText> ammoText;
  platform::Ref<platform::UiText> gainedCurrencyText;
  platform::Ref<platform::UiText> secondaryCurrencyText;
  std::vector<platform::Ref<platform::UiText>> primaryCurrencyTextsList;
  platform::Ref<platform::UiText> sensTxt;
  platform::Ref<platform::UiSlider> sensitivitySlider;

  platform::EventHook<> OnMainMenuPanelEvent;
  platform::EventHook<> OnGameplayPanelEvent;
  platform::EventHook<> OnWinPanelEvent;
  platform::EventHook<> OnFailPanelEvent;
  platform::EventHook<> OnMuteEvent;
  platform::EventHook<> OnVibrationEvent;

  int isExplosiveActivated = 0;

  /// Seconds from a win to its panel.
  static constexpr float kWinPanelDelay = 1;
  /// Seconds from a failure to its panel; the second on a level flagged isLastLevel.
  static constexpr float kFailPanelDelay = 2;
  static constexpr float kLastLevelFailPanelDelay = 0.2f;

  void OnCreate() override;
  void OnFirstFrame() override;

  void MainMenu();
  void Gameplay();
  /// The win panel, 1 s of game time later.
  void Win();
  /// The fail panel, 2 s of game time later (0.2 s on a level flagged isLastLevel).
  void Fail();
  /// Opens the pause (time stands still) or closes it, back to the earlier panel and state.
  void Pause();
  void OffAllPanel();
  /// Every panel off, then currentPanel on or off.
  void OnPanel(platform::Ref<platform::GameObject> currentPanel, bool boolean);
  /// Shows the slider's value with two decimals.
  void SensText(platform::Ref<platform::UiSlider> slider);
  /// The slider's value becomes the player's factor on the aim's turn, and is stored.
  void ApplySensitivity(platform::Ref<platform::UiSlider> slider);
  void Mute();
  void Vibration();
  void RefreshAmmoText(int ammoLeft);
  /// Shows or hides the explosive toggle and its finger from the stored keys; called at every
  /// level load.
  void ActivateExplosiveToggle(int currentLevel);
  /// The explosive toggle's handler: the tutorial is done, and the level's shots follow it.
  void SwitchExplosive(bool isExplosive);

  /// True when an element on the layer named "UI" is under the pointer (mouse or touch).
  static bool IsPointerOverUIObject(platform::Engine& engine);

 private:
  void Subscribe(GameFlow& manager);
  /// The stored factor on the aim's turn, onto the slider, its text and the game.
  void RestoreSensitivity();
  /// The factor is stored in hundredths.
  static constexpr float kSensitivitySteps = 100;
  /// Runs show after delay seconds of game time, in place of any panel still waiting.
  void ShowLater(float delay, void (UIManager::*show)());
  void ShowWinPanel();
  void ShowFailPanel();
  /// The panel's trace name ("start", "gameplay", ...), or "" for an object that is none of them.
  std::string_view PanelName(const platform::GameObject* panel) const;
  platform::GameObject* ShownPanel() const;

  GameFlow::GameStates _tempGameState = GameFlow::GameStates::Play;
  int isExplosiveTutorial = 0;                     // 1 once the explosive toggle has been used
  platform::Ref<platform::GameObject> _tempPanel;  // the panel the pause covers
  platform::TweenSequence _panelDelay;
  platform::Ref<platform::Component> _manager;  // the manager subscribed to
  platform::Subscription _mainMenuListener, _gameplayListener, _winListener, _failListener;
  platform::Subscription _toggleListener;
};
