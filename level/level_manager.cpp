#include "level/level_manager.h"

#include "enemies/insect.h"
#include "flow/checked.h"
#include "flow/game_controller.h"
#include "flow/korv_base_manager.h"
#include "level/global_variable.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/tween.h"
#include "player/fps_character.h"
#include "ui/ui_manager.h"

using platform::Ref;

GlobalConstants::Station* LevelManager::CurrentStation() {
  if (currentStationIndex < 0 || currentStationIndex >= static_cast<int>(stations.size())) return nullptr;
  return &stations[currentStationIndex];
}

void LevelManager::OnCreate() {
  if (auto* manager = CheckedInstance<KorvBaseManager>(*this)) {
    _onStart = manager->loadLevelEvent.AddListener([this] { OnStart(); });
  }
  if (auto* ui = CheckedInstance<UIManager>(*this))
    if (auto* toggle = Checked(*this, ui->isExplosiveToggle, "UIManager.isExplosiveToggle"))
      isExplosiveLevel = toggle->isOn;
}

void LevelManager::OnStart() {
  engine().log().Line("OnStart");
  currentStationIndex = 0;
  auto* hub = CheckedInstance<GameController>(*this);
  FpsCharacter* character = hub ? Checked(*this, hub->fpsCharacter, "GameController.fpsCharacter") : nullptr;
  if (character) {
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
  if (!station->insects.empty()) return;
  if (currentStationIndex >= static_cast<int>(stations.size()) - 1) {
    if (auto* manager = CheckedInstance<KorvBaseManager>(*this)) manager->WinState();
    return;
  }
  GlobalVariable::poseMod = GlobalConstants::PoseMods::Move;
  ++currentStationIndex;
  // Not kept: each cleared station sends the character on once. Owned by the level, so the
  // departure goes with it when a load replaces it; a tween interval, so that a station
  // cleared inside a frame counts that frame's time.
  engine().tweens().Sequence(this).AppendInterval(nextstationWaitDuration).OnComplete([this, isByPassStation] {
    GoToNextStation(isByPassStation);
  });
}

void LevelManager::GoToNextStation(bool isByPassStation) {
  EnableDisableStations();
  auto* hub = CheckedInstance<GameController>(*this);
  if (auto* character = hub ? Checked(*this, hub->fpsCharacter, "GameController.fpsCharacter") : nullptr)
    character->GoNextStation(isByPassStation);
}

void LevelManager::EnableDisableStations() {
  auto setActive = [](auto& list, bool active) {
    // A destroyed object reads empty; nothing is left to switch.
    for (auto& ref : list)
      if (auto* target = ref.get()) target->gameObject().SetActive(active);
  };
  for (int i = 0; i < static_cast<int>(stations.size()); ++i) {
    auto& station = stations[i];
    if (i == currentStationIndex) {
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
             {.units = "s",
              .limit = platform::AtLeast(0),
              .meaning = "game time from a cleared station to the walk on"})
      .Check([](const LevelManager& level, platform::DataCheck& check) {
        if (level.stations.empty()) check.Error("stations", "a level needs at least one station");
        if (!level.fpsStartpos.get()) check.Error("fpsStartpos", "a level needs the character's start point");
      })
      .Operation("OnStart", &LevelManager::OnStart)
      .Operation("CheckEnemiesCount", &LevelManager::CheckEnemiesCount)
      .Operation("EnableDisableStations", &LevelManager::EnableDisableStations)
      .Operation("IncreaseStationIndex", &LevelManager::IncreaseStationIndex);
}
