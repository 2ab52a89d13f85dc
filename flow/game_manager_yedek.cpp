/*
 * Loads one numbered level at a time in place of the previous one and keeps the number in the
 * preferences as well as in the index. A win only moves the number on; the next level appears when
 * GetLastLevel or LoadLevel is called afterwards.
 */
#include "flow/game_manager_yedek.h"

#include <string_view>

#include "base/names.h"
#include "flow/app_settings.h"
#include "flow/level_templates.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/registry.h"

namespace {
using names::pref::kLastLevelIndex;
}  // namespace

void GameManagerYedek::OnCreate() {
  engine().app() = kGameAppSettings;
  // With nothing stored the number is 0. GetLastLevel then asks for level 0 and, if there is no
  // such template, gets level 1, which is stored instead.
  currentLevelIndex(engine()) = engine().Service<platform::PrefsStore>().GetInt(kLastLevelIndex, 0);
}

void GameManagerYedek::LoadLevel(int levelIndex) {
  std::optional<LevelTemplate> level = FindLevelTemplate(engine(), levelIndex);
  // Nothing has been touched yet, so the old level and the stored number stay.
  if (!level) return;
  auto& prefs = engine().Service<platform::PrefsStore>();
  // This is the number of the template found, not the one asked for: when 57 falls back to level
  // 1, 1 is stored.
  prefs.SetInt(kLastLevelIndex, level->levelNumber);
  currentLevelIndex(engine()) = prefs.GetInt(kLastLevelIndex, 0);
  if (platform::GameObject* old = currentLevel.get()) {
    scene().Destroy(*old);
    destroyLevelEvent.Invoke();
  }
  currentLevel = &scene().Instantiate(*level->tree);
  loadLevelEvent.Invoke();
}

void GameManagerYedek::GetLastLevel() { LoadLevel(currentLevelIndex(engine())); }

// Hooks on winEvent still read the won number: after level 4 they see 4, and only then is 5
// stored, or 1 when there is no level 5.
void GameManagerYedek::WinState() {
  winEvent.Invoke();
  currentLevelIndex(engine()) = NextLevelNumber(engine(), currentLevelIndex(engine()));
  engine().Service<platform::PrefsStore>().SetInt(kLastLevelIndex, currentLevelIndex(engine()));
}

void GameManagerYedek::FailState() { failEvent.Invoke(); }

SLING_COMPONENT(GameManagerYedek) {
  using Y = GameManagerYedek;
  type.Field("currentLevel", &Y::currentLevel, {.meaning = "root of the level instance, replaced by each load"})
      .Field("loadLevelEvent", &Y::loadLevelEvent, {.meaning = "after a level is loaded"})
      .Field("destroyLevelEvent", &Y::destroyLevelEvent,
             {.meaning = "after the previous level is removed for a new one"})
      .Field("winEvent", &Y::winEvent, {.meaning = "on a win, before the next level number is stored"})
      .Field("failEvent", &Y::failEvent, {.meaning = "on a failure"})
      .Operation("LoadLevel", &Y::LoadLevel, {.invokes = {"destroyLevelEvent", "loadLevelEvent"}})
      .Operation("GetLastLevel", &Y::GetLastLevel, {.invokes = {"destroyLevelEvent", "loadLevelEvent"}})
      .Operation("WinState", &Y::WinState, {.invokes = {"winEvent"}})
      .Operation("FailState", &Y::FailState, {.invokes = {"failEvent"}});
}
