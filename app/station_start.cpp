/*
 * Starts a level part-way through, at a requested station. The two functions at the end only store
 * a request in a per-engine service, one standing and one for a single level. After each frame's
 * input that service compares the current level with the last one it handled, and on a new one
 * applies the request to level and character.
 */
#include "app/station_start.h"

#include <fmt/format.h>

#include <optional>

#include "base/scene_hub.h"
#include "level/level_manager.h"
#include "platform/engine.h"
#include "player/fps_character.h"

namespace app {

namespace {

// Looks for a level that has just started, right after the input of the frame that follows.
class StationStart final : public platform::Subsystem {
 public:
  explicit StationStart(platform::Engine& engine)
      : Subsystem(platform::SubsystemOrder::kScriptCalls), _engine(engine) {}

  void AfterInput() override {
    LevelManager* level = LevelManager::Current(_engine);
    if (!level || _started == level) return;
    _started = level;
    // A one-time request wins even when it is 0: with always at 3 and next at 0, this level starts
    // normally and the one after it at 3.
    const int station = next.value_or(always);
    // Cleared before the checks below, so a request that can't be met is still used up.
    next.reset();
    if (station == 0) return;
    const int stations = static_cast<int>(level->stations.size());
    if (station >= stations) {
      _engine.log().Error(fmt::format("--station {}: '{}' has stations 0 to {}; it starts at 0", station,
                                      level->gameObject().path(), stations - 1));
      return;
    }
    SceneHub* hub = SceneHub::Instance(_engine);
    FpsCharacter* character = hub ? hub->fpsCharacter.get() : nullptr;
    // Station is at least 1 here, so the index is valid: station 3 takes the stand point of
    // stations[2].
    const platform::Transform* before = level->stations[station - 1].pointFps.get();
    // Leaves before anything has changed, so the level keeps its ordinary start.
    if (!character || !before) return;
    level->currentStationIndex = station;
    level->EnableDisableStations();
    character->transform().SetPosition(before->position());
    character->transform().SetRotation(before->rotation());
    character->Run();
  }

  int always = 0;
  std::optional<int> next;

 private:
  platform::Engine& _engine;
  platform::Ref<LevelManager> _started;
};

}  // namespace

void StartLevelsAtStation(platform::Engine& engine, int station) {
  if (station > 0) engine.Service<StationStart>().always = station;
}

void StartNextLevelAtStation(platform::Engine& engine, int station) { engine.Service<StationStart>().next = station; }

}  // namespace app
