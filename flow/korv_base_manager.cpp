/*
 * Runs the course of a level attempt. GetLastLevel clears the corpses and either shows the menu or
 * loads the current number; loading replaces the level, resets the player and moves to Play;
 * WinState or FailFor then ends the attempt once. The level number and the loaded level are shared
 * through the game session, while the number and the played count are also kept in the
 * preferences. The order inside each step matters, because hooks, analytics and star records read
 * the number, the count and the state as they stand at that moment.
 */
#include "flow/korv_base_manager.h"

#include <string>

#include "base/checked.h"
#include "base/level_stars.h"
#include "base/names.h"
#include "enemies/dead_insect.h"
#include "flow/app_settings.h"
#include "flow/game_controller.h"
#include "flow/level_templates.h"
#include "level/level_manager.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/social.h"
#include "platform/trace.h"
#include "player/camera_controller.h"
#include "player/fps_character.h"
#include "player/fps_mode.h"
#include "ui/ui_manager.h"
#include "weapon/gun.h"
#include "weapon/sling_controller.h"

using platform::ProgressionStatus;

namespace {
using names::pref::kLastLevelIndex;
using names::pref::kPlayedLevelCount;
}  // namespace

void KorvBaseManager::OnCreate() {
  engine().app() = kGameAppSettings;
  engine().Service<platform::SocialSdk>().Initialize();
  engine().Service<platform::AnalyticsService>().Initialize();
  auto& prefs = engine().Service<platform::PrefsStore>();
  // With nothing stored, play begins at level 1, the same level FindLevelTemplate falls back to.
  currentLevelIndex(engine()) = prefs.GetInt(kLastLevelIndex, 1);
  playedLevelCount = prefs.GetInt(kPlayedLevelCount, 0);
}

// Only the hook is fired for the menu; gameState keeps the value it was given in the data.
void KorvBaseManager::OnFirstFrame() {
  // Every object of the main scene has been created by now, whatever their order in it: the
  // interface can be written to, and whoever subscribed to the main-menu hook hears it.
  ShowLevelText();
  // A level started before this frame (a script's action at time 0) stays in play.
  if (!currentLevel(engine())) mainMenuEvent.Invoke();
}

// The result is dropped here; GetLastLevel is the caller that needs it.
void KorvBaseManager::LoadLevel(int levelIndex) { LoadLevelNumber(levelIndex); }

bool KorvBaseManager::LoadLevelNumber(int levelIndex) {
  std::optional<LevelTemplate> level = FindLevelTemplate(engine(), levelIndex);
  if (!level) {
    // The state is set before the hook, so listeners already read Main. The level in play, if
    // there is one, is not removed on this path.
    MainMenuState();
    mainMenuEvent.Invoke();
    return false;
  }
  auto& prefs = engine().Service<platform::PrefsStore>();
  // The number found is stored, not the one asked for, so a fallback to level 1 also corrects the
  // stored progress.
  prefs.SetInt(kLastLevelIndex, level->levelNumber);
  currentLevelIndex(engine()) = prefs.GetInt(kLastLevelIndex, 1);
  if (auto* ui = CheckedInstance<UIManager>(*this)) ui->ActivateExplosiveToggle(currentLevelIndex(engine()));
  if (LevelState* old = currentLevel(engine()).get()) {
    // At once, so that the old level's stations and listeners are gone before the new one starts.
    scene().DestroyImmediate(old->gameObject());
    destroyLevelEvent.Invoke();
  }
  platform::GameObject& instance = scene().Instantiate(*level->tree);
  currentLevel(engine()) = instance.GetComponent<LevelManager>();
  if (!currentLevel(engine()))
    engine().log().Error("KorvBaseManager: '" + LevelTemplatePath(level->levelNumber) +
                         "' has no LevelManager on its root");
  // Without this reset EndAttempt would refuse the win or failure of the new level, and it could
  // never end.
  _isAttemptOver = false;
  ResetPlayerForLevel();
  ShowLevelText();
  loadLevelEvent.Invoke();
  PlayState();
  // The suffix is the count of completed levels, not the level number: with 7 completed, playing
  // level 3 sends LevelStarted_7. The count rises only after the completion or failure has been
  // sent, so both ends of an attempt carry the same suffix.
  engine().Service<platform::AnalyticsService>().SendProgression(ProgressionStatus::Start,
                                                                 "LevelStarted_" + std::to_string(playedLevelCount));
  engine().log().Line("Load Level");
  return true;
}

// Does less than loading by number: it resets the pose and the road camera, but does not refill
// the gun, clear the character's isDead, recentre the follow target, set the explosive toggle or
// send a start to analytics. The current number is stored and shown as it is, whichever level the
// template holds.
void KorvBaseManager::LoadLevel(const std::shared_ptr<const platform::Template>& levelObj) {
  if (!levelObj) {
    engine().log().Error("KorvBaseManager: LoadLevel was given no level template; the level stays");
    return;
  }
  if (LevelState* old = currentLevel(engine()).get()) {
    scene().Destroy(old->gameObject());
    destroyLevelEvent.Invoke();
  }
  platform::GameObject& instance = scene().Instantiate(*levelObj);
  currentLevel(engine()) = instance.GetComponent<LevelManager>();
  if (!currentLevel(engine()))
    engine().log().Error("KorvBaseManager: '" + levelObj->name() + "' has no LevelManager on its root");
  _isAttemptOver = false;
  if (auto* hub = CheckedInstance<GameController>(*this)) ResetPoseAndRoadCamera(*hub);
  auto& prefs = engine().Service<platform::PrefsStore>();
  prefs.SetInt(kLastLevelIndex, currentLevelIndex(engine()));
  currentLevelIndex(engine()) = prefs.GetInt(kLastLevelIndex, 1);
  ShowLevelText();
  loadLevelEvent.Invoke();
  PlayState();
}

// The sling is chosen for the current number on both paths, the menu as well as a restart. Going
// to the menu leaves the loaded level in place; the next load replaces it.
void KorvBaseManager::GetLastLevel(bool isMainMenu) {
  // A corpse may already have been destroyed, in which case its reference yields null and is
  // skipped. The list is emptied afterwards so that stale references do not pile up.
  for (auto& corpse : deadInsectsList(engine()))
    if (DeadInsect* dead = corpse.get()) scene().Destroy(dead->gameObject());
  deadInsectsList(engine()).clear();
  if (auto* hub = CheckedInstance<GameController>(*this))
    if (auto* sling = Checked(*this, hub->slingController, "GameController.slingController"))
      sling->ChangeSling(currentLevelIndex(engine()));
  if (isMainMenu) {
    MainMenuState();
    mainMenuEvent.Invoke();
    return;
  }
  // On failure the main menu has already been announced, so gameplayEvent must not follow it.
  if (!LoadLevelNumber(currentLevelIndex(engine()))) return;
  if (LevelState* level = currentLevel(engine()).get()) level->isLevelFinished = false;
  gameplayEvent.Invoke();
}

// The first result wins. Once an attempt has failed, a late WinState gives no stars, moves no
// number and fires no hook; the same holds for a failure after a win.
bool KorvBaseManager::EndAttempt(std::string_view operation) {
  if (_isAttemptOver) {
    // Ordinary play meets this (the last stone, still in flight when the failure came, kills the
    // last rat), so it is a plain line, not a warning.
    engine().log().Line("KorvBaseManager: " + std::string(operation) +
                        " ignored; this level attempt has already ended");
    return false;
  }
  _isAttemptOver = true;
  return true;
}

// Has to run before CountCompletedLevel, which moves the number on: the stars of level 4 would
// otherwise be recorded under 5. With no loaded level to count stones from, the win is worth 1
// star.
void KorvBaseManager::AwardStars() {
  LevelState* level = currentLevel(engine()).get();
  const int stars = level ? StarsForStones(level->starStones, level->stonesThrown) : 1;
  GameSession::Of(engine()).wonStars = stars;
  RecordStars(engine().Service<platform::PrefsStore>(), currentLevelIndex(engine()), stars);
}

// Winning level 4 with 7 completed stores a count of 8 and level 5, or level 1 when there is no
// level 5. The level text is not rewritten here, so it keeps showing the finished level until the
// next load.
void KorvBaseManager::CountCompletedLevel() {
  auto& prefs = engine().Service<platform::PrefsStore>();
  playedLevelCount = platform::SaturatingAdd(playedLevelCount, 1);
  prefs.SetInt(kPlayedLevelCount, playedLevelCount);
  currentLevelIndex(engine()) = NextLevelNumber(engine(), currentLevelIndex(engine()));
  prefs.SetInt(kLastLevelIndex, currentLevelIndex(engine()));
}

void KorvBaseManager::WinState() {
  if (!EndAttempt("WinState")) return;
  engine().Service<platform::AnalyticsService>().SendProgression(ProgressionStatus::Complete,
                                                                 "LevelCompleted_" + std::to_string(playedLevelCount));
  AwardStars();
  CountCompletedLevel();
  // Listeners run with the next level number already in place, unlike those of GameManagerYedek,
  // and with the stars recorded. gameState changes to Win only after they return.
  winEvent.Invoke();
  SetGameState(GameStates::Win);
}

void KorvBaseManager::FailState() { FailFor(FailCauses::RatsGotAway); }

void KorvBaseManager::FailFor(FailCauses cause) {
  if (!EndAttempt("FailState")) return;
  // Set after the guard, so a refused failure leaves the earlier cause alone, and before
  // failEvent, so listeners can read it.
  failCause = cause;
  engine().Service<platform::AnalyticsService>().SendProgression(ProgressionStatus::Fail,
                                                                 "LevelFailed_" + std::to_string(playedLevelCount));
  // The last level of a run counts as completed even when it is failed.
  if (LevelState* level = currentLevel(engine()).get(); level && level->isLastLevel) CountCompletedLevel();
  failEvent.Invoke();
  SetGameState(GameStates::Fail);
}

void KorvBaseManager::PlayState() { SetGameState(GameStates::Play); }

void KorvBaseManager::MainMenuState() { SetGameState(GameStates::Main); }

// The trace receives the name registered for the state below, so renaming a value there changes
// what is traced.
void KorvBaseManager::SetGameState(GameStates state) {
  gameState = state;
  engine().Service<platform::Trace>().EmitValue("state", std::string(platform::Registry::Global().NameOf(state)));
}

void KorvBaseManager::ShowLevelText() {
  if (auto* ui = CheckedInstance<UIManager>(*this))
    if (auto* text = Checked(*this, ui->levelTxt, "UIManager.levelTxt"))
      text->text = "LEVEL " + std::to_string(currentLevelIndex(engine()));
}

// Each part is checked by itself, so a missing one does not keep the others from being reset.
// Without a hub nothing is reset.
void KorvBaseManager::ResetPlayerForLevel() {
  auto* hub = CheckedInstance<GameController>(*this);
  if (!hub) return;
  if (auto* character = Checked(*this, hub->fpsCharacter, "GameController.fpsCharacter")) character->isDead = false;
  if (auto* aim = Checked(*this, hub->fpsCC, "GameController.fpsCC"))
    if (auto* follow = Checked(*this, aim->followObject, "CameraController.followObject"))
      follow->SetLocalPosition(platform::Vector3::zero());
  ResetPoseAndRoadCamera(*hub);
  if (auto* gun = Checked(*this, hub->fpsGun, "GameController.fpsGun")) gun->ReloadNoAnimation();
}

void KorvBaseManager::ResetPoseAndRoadCamera(GameController& hub) {
  if (auto* mode = Checked(*this, hub.fpsMode, "GameController.fpsMode")) mode->ResetMode();
  if (auto* road = Checked(*this, hub.fpsRoadCamera, "GameController.fpsRoadCamera"))
    road->gameObject().SetActive(true);
}

SLING_ENUM(GameStates, KorvBaseManager::GameStates) {
  using enum KorvBaseManager::GameStates;
  // Each state needs an entry, since SetGameState looks up its name. Pause and Walk are not
  // entered by any method here, but SetGameState accepts them from outside.
  type.Value("Main", Main)
      .Value("Fail", Fail)
      .Value("Win", Win)
      .Value("Pause", Pause)
      .Value("Play", Play)
      .Value("Walk", Walk);
}

SLING_COMPONENT(KorvBaseManager) {
  using M = KorvBaseManager;
  // LoadLevel is overloaded, so each static_cast picks the version to register. The invokes lists
  // have to follow the code: loading by number can end in mainMenuEvent when no template is found,
  // while loading a given template cannot.
  type.Field("loadLevelEvent", &M::loadLevelEvent, {.meaning = "after a level is loaded, before play starts"})
      .Field("destroyLevelEvent", &M::destroyLevelEvent,
             {.meaning = "after the previous level is removed for a new one"})
      .Field("mainMenuEvent", &M::mainMenuEvent, {.meaning = "when the main menu is to show"})
      .Field("gameplayEvent", &M::gameplayEvent,
             {.meaning = "when a level is restarted from the menu or the end panels"})
      .Field("winEvent", &M::winEvent, {.meaning = "when a level is won"})
      .Field("failEvent", &M::failEvent, {.meaning = "when a level is failed"})
      .Field("gameState", &M::gameState,
             {.meaning = "the state the game starts in; each move between menu, play, win and fail sets it"})
      .Operation("LoadLevel", static_cast<void (M::*)(int)>(&M::LoadLevel),
                 {.invokes = {"destroyLevelEvent", "loadLevelEvent", "mainMenuEvent"}})
      .Operation("LoadLevel", static_cast<void (M::*)(const std::shared_ptr<const platform::Template>&)>(&M::LoadLevel),
                 {.invokes = {"destroyLevelEvent", "loadLevelEvent"}})
      .Operation("GetLastLevel", &M::GetLastLevel,
                 {.invokes = {"mainMenuEvent", "destroyLevelEvent", "loadLevelEvent", "gameplayEvent"}})
      .Operation("WinState", &M::WinState, {.invokes = {"winEvent"}})
      .Operation("FailState", &M::FailState, {.invokes = {"failEvent"}})
      .Operation("PlayState", &M::PlayState)
      .Operation("MainMenuState", &M::MainMenuState);
}
