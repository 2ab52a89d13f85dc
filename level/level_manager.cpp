/*
 * Runs a level as a walk through its stations, gated by kills. The load event places the character
 * at the start point and switches on station 0. After that, each reported death shortens the
 * current station's list, and an empty list either wins the game or, after a short wait, switches
 * the stations and sends the character on. The progress lives in currentStationIndex and the
 * insect lists, so the index has to be right before the stations are switched. The registrations
 * at the end expose the level and station data and check what the walk depends on.
 */
#include "level/level_manager.h"

#include "base/data_limits.h"
#include "base/checked.h"
#include "base/game_flow.h"
#include "base/game_session.h"
#include "base/global_variable.h"
#include "base/scene_hub.h"
#include "enemies/insect.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/tween.h"
#include "player/fps_character.h"
#include "ui/ui_manager.h"

using platform::Ref;

void LevelManager::OnCreate() {
  if (auto* manager = CheckedInstance<GameFlow>(*this)) {
    // The listener captures this, and its subscription is held in a member of the same component,
    // so the two share a lifetime.
    _onStart = manager->loadLevelEvent.AddListener([this] { OnStart(); });
  }
  // The toggle is read once, here; flipping it later does not change this level. Without the
  // interface or the toggle, isExplosiveLevel keeps the value it had.
  if (auto* ui = CheckedInstance<UIManager>(*this))
    if (auto* toggle = Checked(*this, ui->isExplosiveToggle, "UIManager.isExplosiveToggle"))
      isExplosiveLevel = toggle->isOn;
}

void LevelManager::OnStart() {
  engine().log().Line("OnStart");
  // Reset before EnableDisableStations below, which switches on whichever station the index names.
  // Insects already erased from the lists are not put back by a second run.
  currentStationIndex = 0;
  auto* hub = CheckedInstance<SceneHub>(*this);
  FpsCharacter* character = hub ? Checked(*this, hub->fpsCharacter, "GameController.fpsCharacter") : nullptr;
  if (character) {
    // The character is placed before StartCharacter, so it starts from the level's start point.
    // With no start point it still starts, from wherever it stands.
    if (auto* start = Checked(*this, fpsStartpos, "fpsStartpos")) {
      character->transform().SetPosition(start->position());
      character->transform().SetRotation(start->rotation());
    }
    character->StartCharacter();
  }
  isLevelFinished = false;
  EnableDisableStations();
}

void LevelManager::RemoveEnemy(Insect* enemy) {
  // Only the current station's list is searched. An insect listed elsewhere stays there, yet the
  // count below is still checked.
  if (auto* station = CurrentStation())
    std::erase_if(station->insects, [enemy](const Ref<Insect>& i) { return i.get() == enemy; });
  CheckEnemiesCount(false);
}

void LevelManager::CheckEnemiesCount(bool isByPassStation) {
  auto* station = CurrentStation();
  if (!station) {
    engine().log().Error("LevelManager: no station " + std::to_string(currentStationIndex) + " in '" +
                         gameObject().path() + "'");
    return;
  }
  // Counts list entries, not living objects: an insect destroyed without RemoveEnemy keeps its
  // entry and holds the station open.
  if (!station->insects.empty()) return;
  // With three stations, index 2 wins and index 1 moves on to 2. The cast keeps the subtraction
  // signed, in the same type as the index.
  if (currentStationIndex >= static_cast<int>(stations.size()) - 1) {
    if (auto* manager = CheckedInstance<GameFlow>(*this)) manager->WinState();
    return;
  }
  GlobalVariable::poseMod(engine()) = GlobalConstants::PoseMods::Move;
  // The index advances before the wait, while the objects switch only after it. In between,
  // CurrentStation already names the next station, although the cleared one's surfaces are still
  // on.
  ++currentStationIndex;
  // Not kept: each cleared station sends the character on once. Owned by the level, so the
  // departure goes with it when a load replaces it; a tween interval, so that a station
  // cleared inside a frame counts that frame's time.
  engine().tweens().Sequence(this).AppendInterval(nextstationWaitDuration).OnComplete([this, isByPassStation] {
    GoToNextStation(isByPassStation);
  });
}

void LevelManager::GoToNextStation(bool isByPassStation) {
  // The next station's surfaces and insects are on before the character sets off, and they switch
  // even when no character is found.
  EnableDisableStations();
  auto* hub = CheckedInstance<SceneHub>(*this);
  if (auto* character = hub ? Checked(*this, hub->fpsCharacter, "GameController.fpsCharacter") : nullptr)
    character->GoNextStation(isByPassStation);
}

// Works from the index alone, so it can be called again at any time. Stations are handled in list
// order: an object listed in two of them ends up as the later one sets it.
void LevelManager::EnableDisableStations() {
  auto setActive = [](auto& list, bool active) {
    // A destroyed object reads empty; nothing is left to switch.
    for (auto& ref : list)
      if (auto* target = ref.get()) target->gameObject().SetActive(active);
  };
  for (int i = 0; i < static_cast<int>(stations.size()); ++i) {
    auto& station = stations[i];
    if (i == currentStationIndex) {
      // Surfaces and links come on before the insects that walk on them, and go off after them
      // below, so a station's insects are not left active without their ground.
      setActive(station.stationNavMeshes, true);
      setActive(station.stationNavMesLinks, true);
      setActive(station.insects, true);
    } else {
      setActive(station.insects, false);
      setActive(station.stationNavMeshes, false);
      setActive(station.stationNavMesLinks, false);
    }
  }
}

void LevelManager::IncreaseStationIndex() { ++currentStationIndex; }

SLING_COMPONENT(LevelManager) {
  // The names given here are repeated as text in the check's errors, so a renamed field needs both
  // changed.
  type.Field("currentStationIndex", &LevelManager::currentStationIndex,
             {.meaning = "index into stations of the station the character is at or walking to"})
      .Field("isLastLevel", &LevelManager::isLastLevel,
             {.meaning = "a failure here still advances the level number; the fail panel comes sooner"})
      .Field("isExplosiveLevel", &LevelManager::isExplosiveLevel,
             {.meaning = "shots are explosive; copied from the interface's explosive toggle on creation"})
      .Field("stations", &LevelManager::stations,
             {.meaning = "the stops of the level, visited in list order; at least one"})
      .Field("fpsStartpos", &LevelManager::fpsStartpos,
             {.meaning = "where the character is placed when the level starts"})
      .Field("nextstationWaitDuration", &LevelManager::nextstationWaitDuration,
             {.units = "s", .limit = WaitLimit(), .meaning = "game time from a cleared station to the walk on"})
      .Check([](const LevelManager& level, platform::DataCheck& check) {
        if (level.stations.empty()) check.Error("stations", "a level needs at least one station");
        // Tested separately from the stations, so a level lacking both gets both errors at once.
        if (!level.fpsStartpos.get()) check.Error("fpsStartpos", "a level needs the character's start point");
      })
      .Operation("OnStart", &LevelManager::OnStart)
      .Operation("CheckEnemiesCount", &LevelManager::CheckEnemiesCount)
      .Operation("EnableDisableStations", &LevelManager::EnableDisableStations)
      .Operation("IncreaseStationIndex", &LevelManager::IncreaseStationIndex);
}

SLING_RECORD(Station, GlobalConstants::Station) {
  using S = GlobalConstants::Station;
  type.Field("insects", &S::insects, {.meaning = "the station's insects; each is listed in exactly one station"})
      .Field("stationNavMeshes", &S::stationNavMeshes,
             {.meaning = "the walkable surfaces the insects roam; their objects are active only while current"})
      .Field("stationNavMesLinks", &S::stationNavMesLinks,
             {.meaning = "the links between those surfaces; their objects are active only while current"})
      .Field("pointFps", &S::pointFps, {.meaning = "where the character stands and which way it faces"})
      .Field("fpsCameraOffsetData", &S::fpsCameraOffsetData,
             {.meaning = "the camera pose on arrival; needed unless the station is an animation stage"})
      .Field("fpsCoverTypeData", &S::fpsCoverTypeData, {.meaning = "the cover pose played on arrival"})
      .Field("verticalArmLength", &S::verticalArmLength,
             {.units = "m", .limit = LengthLimit(), .meaning = "length of the camera arm at this station"})
      .Field("isClampFps", &S::isClampFps, {.meaning = "limits the aim to the two ranges below while at this station"})
      .Field("clampDataFpsHorizontal", &S::clampDataFpsHorizontal,
             {.units = "degrees", .meaning = "yaw lower (x) and upper (y)"})
      .Field("clampDataFpsVertical", &S::clampDataFpsVertical,
             {.units = "degrees", .meaning = "pitch lower (x) and upper (y)"})
      .Field("isAnimationStage", &S::isAnimationStage,
             {.meaning = "an animated stop: the camera stays where it is on arrival"})
      .Check([](const S& station, platform::DataCheck& check) {
        if (!station.pointFps.get()) check.Error("pointFps", "a station needs the point the character stands at");
        // The pose is tested before its clip, since the clip can only be read through an existing
        // pose.
        if (!station.fpsCoverTypeData || !station.fpsCoverTypeData->animation.clip)
          check.Error("fpsCoverTypeData", "a station needs a cover pose with a clip, played on arrival");
        if (!station.fpsCameraOffsetData && !station.isAnimationStage)
          check.Error("fpsCameraOffsetData", "a station needs its camera pose, unless it is an animation stage");
      });
}
