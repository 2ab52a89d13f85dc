/*
 * Boots the game's main scene and has its manager load the level whose number was put in an
 * in-memory prefs store, leaving a running game for tests to step and inspect. The constructor's
 * order matters: the trace listener comes first, so messages from loading are kept, and the number
 * must be stored before the manager looks for the last level.
 */
#pragma once
// The bundled main scene and one of the bundled levels, played headless with a seed while the
// trace is recorded.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "enemies/insect.h"
#include "flow/korv_base_manager.h"
#include "level/level_manager.h"
#include "platform/data_store.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/trace.h"
#include "tests/frames.h"
#include "tests/main_scene.h"

namespace enemies_test {

class BundledLevel {
 public:
  explicit BundledLevel(int number, uint32_t seed = 7) : engine(seed) {
    engine.log().SetEcho(false);
    _tracing = engine.Service<platform::Trace>().AddListener(
        [this](const platform::TraceEvent& e) { trace.push_back(e); });
    platform::UseUserStore(engine, ":memory:");
    engine.Service<platform::PrefsStore>().SetInt("LastLevelIndex", number);
    test::LoadMainScene(engine);
    Step();
    manager = engine.scene().FindFirst<KorvBaseManager>();
    if (manager) manager->GetLastLevel(false);
    Step();
  }

  void Step(int frames = 1) { test::StepFrames(engine, frames); }
  void StepSeconds(float seconds) { test::StepSeconds(engine, seconds); }

  LevelManager* level() { return LevelManager::Current(engine); }
  // Built anew on each call and skips rats already gone, so an index such as at(1) can name
  // another rat once an earlier one has died. Without a level or station it is empty.
  std::vector<Insect*> StationInsects() {
    std::vector<Insect*> out;
    if (auto* station = level() ? level()->CurrentStation() : nullptr)
      for (auto& ref : station->insects)
        if (ref) out.push_back(ref.get());
    return out;
  }
  /// Texts of the trace events of a kind ("log", "warning", "error").
  std::vector<std::string> Texts(std::string_view kind) const {
    std::vector<std::string> out;
    for (const auto& e : trace)
      if (e.kind == kind) out.push_back(e.Text("text"));
    return out;
  }

  platform::Engine engine;
  std::vector<platform::TraceEvent> trace;
  KorvBaseManager* manager = nullptr;

 private:
  // Declared last so that it is destroyed first, while the trace its listener writes to still
  // exists.
  platform::Subscription _tracing;
};

}  // namespace enemies_test
