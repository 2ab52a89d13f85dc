#include "app/station_start.h"

#include <fmt/format.h>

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
    const int stations = static_cast<int>(level->stations.size());
    if (station >= stations) {
      _engine.log().Error(fmt::format("--station {}: '{}' has stations 0 to {}; it starts at 0", station,
                                      level->gameObject().path(), stations - 1));
      return;
    }
    SceneHub* hub = SceneHub::Instance(_engine);
    FpsCharacter* character = hub ? hub->fpsCharacter.get() : nullptr;
    const platform::Transform* before = level->stations[station - 1].pointFps.get();
    if (!character || !before) return;
    level->currentStationIndex = station;
    level->EnableDisableStations();
    character->transform().SetPosition(before->position());
    character->transform().SetRotation(before->rotation());
    character->Run();
  }

  int station = 0;

 private:
  platform::Engine& _engine;
  platform::Ref<LevelManager> _started;
};

}  // namespace

void StartLevelsAtStation(platform::Engine& engine, int station) {
  if (station > 0) engine.Service<StationStart>().station = station;
}

}  // namespace app
