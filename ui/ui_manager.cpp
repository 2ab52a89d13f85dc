/*
 * Switches the interface's panels to match the game flow and serves the controls on them. The
 * flow's events arrive through the listeners made in Subscribe; the menu and gameplay panels show
 * at once, while win and fail wait in one shared delay that a newer event cancels. Panel changes
 * go through OnPanel, which turns the five panels off before one goes on and traces the outcome.
 * The aim sensitivity and the state of the explosive tutorial are kept in the preferences, the
 * choice of explosive shots on the loaded level instead.
 */
#include "ui/ui_manager.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

#include "base/checked.h"
#include "base/game_session.h"
#include "base/level_state.h"
#include "base/names.h"
#include "platform/animation.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/trace.h"

using platform::GameObject;
using platform::Ref;
using State = GameFlow::GameStates;

namespace {
using names::pref::kIsExplosiveActivated;
using names::pref::kIsExplosiveTutorial;
}  // namespace

void UIManager::OnCreate() {
  // The game-state manager may come later in the scene; then the first frame subscribes, before
  // the manager announces the main menu at its own.
  if (GameFlow* manager = GameFlow::Instance(engine())) Subscribe(*manager);
  if (platform::UiToggle* toggle = isExplosiveToggle.get()) {
    _toggleListener = toggle->onValueChanged.AddListener([this](bool on) { SwitchExplosive(on); });
  }
  // The menu comes up without waiting for an event, since there may be no manager yet to send one.
  MainMenu();
  RestoreSensitivity();
}

void UIManager::RestoreSensitivity() {
  platform::UiSlider* slider = sensitivitySlider.get();
  if (!slider) return;
  // The factor is stored as a whole number of steps. With no entry the default is the full number
  // of steps, a factor of 1.
  const int stored = engine().Service<platform::PrefsStore>().GetInt(names::pref::kAimSensitivity,
                                                                     static_cast<int>(kSensitivitySteps));
  // Kept within the slider's range, whatever the store holds.
  slider->SetValueWithoutNotify(static_cast<float>(stored) / kSensitivitySteps);
  // Read back from the slider, not from the store, so the session and the label agree with what
  // the slider holds.
  GameSession::Of(engine()).aimSensitivity = slider->value;
  SensText(sensitivitySlider);
}

void UIManager::ApplySensitivity(Ref<platform::UiSlider> slider) {
  platform::UiSlider* source = Checked(*this, slider, "ApplySensitivity's slider");
  if (!source) return;
  GameSession::Of(engine()).aimSensitivity = source->value;
  // Rounded to the nearest step, as a product just under a whole number would otherwise lose a
  // step. The session keeps the unrounded value.
  engine().Service<platform::PrefsStore>().SetInt(names::pref::kAimSensitivity,
                                                  static_cast<int>(std::lround(source->value * kSensitivitySteps)));
}

void UIManager::OnFirstFrame() {
  if (_manager) return;
  GameFlow* manager = CheckedInstance<GameFlow>(*this);
  if (!manager) return;
  Subscribe(*manager);
  // A level started before now (a script's action at time 0) was announced before the
  // interface could hear it.
  if (GameSession::Of(engine()).currentLevel && manager->gameState == State::Play) Gameplay();
}

void UIManager::Subscribe(GameFlow& manager) {
  // A set _manager tells OnFirstFrame that the listeners are already in place.
  _manager = dynamic_cast<platform::Component*>(&manager);
  _mainMenuListener = manager.mainMenuEvent.AddListener([this] { MainMenu(); });
  _gameplayListener = manager.gameplayEvent.AddListener([this] { Gameplay(); });
  _winListener = manager.winEvent.AddListener([this] { Win(); });
  _failListener = manager.failEvent.AddListener([this] { Fail(); });
}

void UIManager::MainMenu() {
  // A win or fail panel still waiting would otherwise replace the menu when its delay ran out.
  _panelDelay.Kill();
  OnPanel(startPanel, true);
  OnMainMenuPanelEvent.Invoke();
  // Set only when it differs, so a call that comes while the flow is already in Main does not set
  // the state a second time.
  if (auto* manager = GameFlow::Instance(engine()); manager && manager->gameState != State::Main)
    manager->SetGameState(State::Main);
}

void UIManager::Gameplay() {
  _panelDelay.Kill();
  OnPanel(gameplayPanel, true);
  OnGameplayPanelEvent.Invoke();
}

void UIManager::Win() { ShowLater(kWinPanelDelay, &UIManager::ShowWinPanel); }

void UIManager::Fail() {
  // The last level has a delay of its own; with no level loaded the usual one applies.
  LevelState* level = GameSession::Of(engine()).currentLevel.get();
  ShowLater(level && level->isLastLevel ? kLastLevelFailPanelDelay : kFailPanelDelay, &UIManager::ShowFailPanel);
}

void UIManager::ShowLater(float delay, void (UIManager::*show)()) {
  // A newer panel wins over one still waiting: a menu opened during a win's delay stays up.
  _panelDelay.Kill();
  // A bare interval serves as the timer, and its completion calls the member function handed in.
  // Holding the sequence in _panelDelay is what lets a later call cancel it.
  _panelDelay = engine().tweens().Sequence(this).AppendInterval(delay).OnComplete([this, show] { (this->*show)(); });
}

void UIManager::ShowWinPanel() {
  OnPanel(winPanel, true);
  OnWinPanelEvent.Invoke();
}

std::string_view UIManager::FailCauseWords(GameFlow::FailCauses cause) {
  switch (cause) {
    case GameFlow::FailCauses::FuelCan: return "A fuel can went off!\nMind the red cans.";
    case GameFlow::FailCauses::OutOfStones: return "Out of stones!\nMake every throw count.";
    // Breaks to the common ending, which also answers a value outside the enum. With no default
    // label, compilers can warn when a new cause is left out.
    case GameFlow::FailCauses::RatsGotAway: break;
  }
  return "The rats got away.\nHave another go!";
}

void UIManager::ShowFailPanel() {
  // Written before the panel goes on, so the words of an earlier failure do not show. Without the
  // text or the manager the panel still comes up.
  if (platform::UiText* text = failCauseText.get())
    if (GameFlow* manager = GameFlow::Instance(engine())) text->text = std::string(FailCauseWords(manager->failCause));
  OnPanel(failPanel, true);
  OnFailPanelEvent.Invoke();
}

// Opens or closes the pause, judging by the panel's own active flag and not by the game state.
// Paused from Play, the first call saves Play and sets Pause; the second puts Play back. Without a
// manager the panel and the time scale still switch.
void UIManager::Pause() {
  GameFlow* manager = CheckedInstance<GameFlow>(*this);
  GameObject* pause = Checked(*this, pausePanel, "pausePanel");
  if (!pause) return;
  if (pause->activeSelf()) {
    // Every panel goes off: the control that closed the pause shows what comes next.
    OnPanel(pausePanel, false);
    // Comes after the panels went off, so a panel opened in answer to the restored state stays on.
    if (manager) manager->SetGameState(_tempGameState);
    engine().time().timeScale = 1;
  } else {
    if (manager) {
      // Saved before SetGameState overwrites it, as closing the pause goes back to this state.
      _tempGameState = manager->gameState;
      manager->SetGameState(State::Pause);
    }
    OnPanel(pausePanel, true);
    engine().time().timeScale = 0;
  }
}

void UIManager::ShowPanel(Ref<GameObject> panel) { OnPanel(panel, true); }

void UIManager::OffAllPanel() {
  // A panel added to the interface must go in this list, in ShownPanel and in PanelName, or it
  // would stay on beside the next one and be missing from the trace.
  for (const Ref<GameObject>* panel : {&winPanel, &failPanel, &startPanel, &gameplayPanel, &pausePanel})
    if (GameObject* object = panel->get()) object->SetActive(false);
}

void UIManager::OnPanel(Ref<GameObject> currentPanel, bool boolean) {
  // The five go off first, whatever the flag: with false nothing is left on, and with an unset
  // panel the error is logged with all of them off.
  OffAllPanel();
  if (GameObject* panel = currentPanel.get())
    panel->SetActive(boolean);
  else
    engine().log().Error("UIManager: a panel to show is not set");
  // Looked up afresh, not taken from the argument, so the trace tells what is really on. After a
  // call with false it reads "none".
  GameObject* shown = ShownPanel();
  engine().Service<platform::Trace>().EmitValue("panel", std::string(shown ? PanelName(shown) : "none"));
}

GameObject* UIManager::ShownPanel() const {
  // The order matters only when something else has switched on a second panel, as OnPanel leaves
  // one of these on at most.
  for (const Ref<GameObject>* panel : {&startPanel, &gameplayPanel, &winPanel, &failPanel, &pausePanel})
    if (GameObject* object = panel->get(); object && object->activeSelf()) return object;
  return nullptr;
}

// Compares addresses, so a null panel would match the first field that is unset; OnPanel asks only
// about a panel it found on.
std::string_view UIManager::PanelName(const GameObject* panel) const {
  if (panel == startPanel.get()) return "start";
  if (panel == gameplayPanel.get()) return "gameplay";
  if (panel == winPanel.get()) return "win";
  if (panel == failPanel.get()) return "fail";
  if (panel == pausePanel.get()) return "pause";
  return "";
}

void UIManager::SensText(Ref<platform::UiSlider> slider) {
  platform::UiSlider* source = Checked(*this, slider, "SensText's slider");
  platform::UiText* text = Checked(*this, sensTxt, "sensTxt");
  if (!source || !text) return;
  std::ostringstream out;
  // Fixed notation makes the precision count decimals, so 0.5 reads "0.50". Without it the 2 would
  // count significant digits and give "0.5".
  out << std::fixed << std::setprecision(2) << source->value;
  text->text = out.str();
}

void UIManager::Mute() {
  // No on or off is kept here, so the log line reads the same both ways.
  OnMuteEvent.Invoke();
  engine().log().Line("Sounds on/off");
}

void UIManager::Vibration() {
  OnVibrationEvent.Invoke();
  engine().log().Line("Vibration on/off");
}

void UIManager::RefreshAmmoText(int ammoLeft) {
  if (platform::UiText* text = Checked(*this, ammoText, "ammoText")) text->text = std::to_string(ammoLeft);
}

// Activated 1 with tutorial 0 shows the toggle and the finger, 1 with 1 the toggle alone, and
// activated 0 neither. Missing entries read as 0, so an empty store hides both.
void UIManager::ActivateExplosiveToggle(int /*currentLevel*/) {
  auto& prefs = engine().Service<platform::PrefsStore>();
  isExplosiveActivated = prefs.GetInt(kIsExplosiveActivated, 0);
  isExplosiveTutorial = prefs.GetInt(kIsExplosiveTutorial, 0);
  bool unlocked = isExplosiveActivated == 1;
  if (platform::UiToggle* toggle = Checked(*this, isExplosiveToggle, "isExplosiveToggle"))
    toggle->gameObject().SetActive(unlocked);
  if (GameObject* finger = Checked(*this, tutorialFinger, "tutorialFinger"))
    finger->SetActive(unlocked && isExplosiveTutorial == 0);
}

void UIManager::SwitchExplosive(bool isExplosive) {
  LevelState* level = GameSession::Of(engine()).currentLevel.get();
  // The choice is kept on the level, so without one there is nowhere to put it; returning here
  // also leaves the tutorial open.
  if (!level) {
    engine().log().Warning("UIManager: SwitchExplosive ignored; no level is loaded");
    return;
  }
  // Switching either way ends the tutorial. The store keeps that for later loads, the member for
  // the present one.
  engine().Service<platform::PrefsStore>().SetInt(kIsExplosiveTutorial, 1);
  isExplosiveTutorial = 1;
  if (GameObject* finger = Checked(*this, tutorialFinger, "tutorialFinger")) finger->SetActive(false);
  level->isExplosiveLevel = isExplosive;
}

bool UIManager::IsPointerOverUIObject(platform::Engine& engine) {
  auto* ui = engine.FindService<platform::UiSystem>();
  int layer = platform::LayerTable::Global().NameToLayer(names::layer::kUI);
  // False when there is no UI system or the layer name gives a negative index; the pointer is
  // asked about only past both tests.
  return ui && layer >= 0 && ui->IsPointerOverLayer(layer);
}

SLING_COMPONENT(UIManager) {
  using M = UIManager;
  type.Field("startPanel", &M::startPanel, {.meaning = "the main menu panel"})
      .Field("gameplayPanel", &M::gameplayPanel, {.meaning = "the panel shown during play"})
      .Field("winPanel", &M::winPanel, {.meaning = "the panel of a won level"})
      .Field("failPanel", &M::failPanel, {.meaning = "the panel of a failed level"})
      .Field("pausePanel", &M::pausePanel, {.meaning = "the pause panel"})
      .Field("headshotPanel", &M::headshotPanel,
             {.meaning =
                  "the headshot banner; its Animator hears the \"isHeadshot\" trigger, and panel changes leave it be"})
      .Field("isExplosiveToggle", &M::isExplosiveToggle,
             {.meaning = "its object shows only once explosive shots are unlocked"})
      .Field("tutorialFinger", &M::tutorialFinger,
             {.meaning = "points at the explosive toggle until the toggle is first used"})
      .Field("levelTxt", &M::levelTxt, {.meaning = "shows the level number"})
      .Field("ammoText", &M::ammoText, {.meaning = "shows the stones left"})
      .Field("gainedCurrencyText", &M::gainedCurrencyText, {.meaning = "shows a level's payout"})
      .Field("secondaryCurrencyText", &M::secondaryCurrencyText, {.meaning = "shows the second coin counter"})
      .Field("primaryCurrencyTextsList", &M::primaryCurrencyTextsList, {.meaning = "each shows the first coin counter"})
      .Field("sensitivitySlider", &M::sensitivitySlider,
             {.meaning = "the aim sensitivity slider, set from the stored factor at start; optional"})
      .Field("sensTxt", &M::sensTxt, {.meaning = "shows the value of the slider handed to SensText, with two decimals"})
      .Field("failCauseText", &M::failCauseText,
             {.meaning = "on the fail panel, says what failed the level (the rats, a fuel can, the stones); optional"})
      .Field("OnMainMenuPanelEvent", &M::OnMainMenuPanelEvent, {.meaning = "when the main menu panel shows"})
      .Field("OnGameplayPanelEvent", &M::OnGameplayPanelEvent, {.meaning = "when the gameplay panel shows"})
      .Field("OnWinPanelEvent", &M::OnWinPanelEvent, {.meaning = "when the win panel shows"})
      .Field("OnFailPanelEvent", &M::OnFailPanelEvent, {.meaning = "when the fail panel shows"})
      .Field("OnMuteEvent", &M::OnMuteEvent, {.meaning = "fired by Mute; the data binds the actual sound switch"})
      .Field("OnVibrationEvent", &M::OnVibrationEvent,
             {.meaning = "fired by Vibration; the data binds the actual vibration switch"})
      .Field("isExplosiveActivated", &M::isExplosiveActivated,
             {.meaning = "1 once explosive shots are unlocked, else 0; restored from the stored "
                         "\"isExplosiveActivated\" at each level load"})
      .Check([](const UIManager& ui, platform::DataCheck& check) {
        const std::pair<const char*, const Ref<GameObject>*> panels[] = {{"startPanel", &ui.startPanel},
                                                                         {"gameplayPanel", &ui.gameplayPanel},
                                                                         {"winPanel", &ui.winPanel},
                                                                         {"failPanel", &ui.failPanel},
                                                                         {"pausePanel", &ui.pausePanel}};
        for (size_t i = 0; i < std::size(panels); ++i) {
          const auto& [field, panel] = panels[i];
          if (!panel->get()) {
            check.Error(field, "the interface needs this panel");
            continue;
          }
          // Each panel is compared with those before it, so a shared object is reported once per
          // pair. Sharing would make one panel's switch act on the other, and PanelName would give
          // both the first name. Unset panels have left the loop body above, so two of them do not
          // count as the same.
          for (size_t j = 0; j < i; ++j)
            if (panels[j].second->get() == panel->get())
              check.Error(field, std::string("is the same object as ") + panels[j].first + "; each panel is its own");
        }
        // Written at every level and every shot.
        if (!ui.levelTxt.get()) check.Error("levelTxt", "the interface needs the text that shows the level");
        if (!ui.ammoText.get()) check.Error("ammoText", "the interface needs the text that shows the stones left");
        if (!ui.isExplosiveToggle.get())
          check.Error("isExplosiveToggle", "the interface needs the toggle of the exploding stones");
        // A missing banner, a missing Animator and one with no matching transition end in the same
        // error. The null test must come first, as the transitions are read through the pointer.
        const GameObject* banner = ui.headshotPanel.get();
        const platform::Animator* animator = banner ? banner->GetComponent<platform::Animator>() : nullptr;
        auto hears = [](const platform::AnimatorTransition& t) { return t.trigger == names::trigger::kIsHeadshot; };
        if (!animator || std::none_of(animator->transitions.begin(), animator->transitions.end(), hears))
          check.Error("headshotPanel", "the headshot banner needs an Animator with a transition on the \"" +
                                           std::string(names::trigger::kIsHeadshot) + "\" trigger");
      })
      .Operation("MainMenu", &M::MainMenu, {.invokes = {"OnMainMenuPanelEvent"}})
      .Operation("Gameplay", &M::Gameplay, {.invokes = {"OnGameplayPanelEvent"}})
      .Operation("Win", &M::Win)
      .Operation("Fail", &M::Fail)
      .Operation("Pause", &M::Pause)
      .Operation("OffAllPanel", &M::OffAllPanel)
      .Operation("OnPanel", &M::OnPanel)
      .Operation("ShowPanel", &M::ShowPanel)
      .Operation("SensText", &M::SensText)
      .Operation("ApplySensitivity", &M::ApplySensitivity)
      .Operation("Mute", &M::Mute, {.invokes = {"OnMuteEvent"}})
      .Operation("Vibration", &M::Vibration, {.invokes = {"OnVibrationEvent"}})
      .Operation("RefreshAmmoText", &M::RefreshAmmoText)
      .Operation("ActivateExplosiveToggle", &M::ActivateExplosiveToggle)
      .Operation("SwitchExplosive", &M::SwitchExplosive);
}
