#pragma once
// The bundled game as a headless run plays it: the main scene, a script whose first line
// presses the menu's Play button at 0.5 s, and the run's trace read back as short lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/script.h"
#include "flow/korv_base_manager.h"
#include "base/global_variable.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/trace.h"
#include "tests/main_scene.h"

namespace test {

inline constexpr float kFrame = platform::Engine::kHeadlessDeltaTime;

struct TracedEvent {
  int64_t frame;
  std::string what;  // "log: text", "haptic", "state: Fail", "prefs: key=1", "sound: sounds/hit"
};

class ScriptedGame {
 public:
  /// Level `level` from the data folders (searched first to last), started by the Play button.
  ScriptedGame(std::vector<std::filesystem::path> folders, int level, const std::string& script) {
    engine.log().SetEcho(false);
    tracing = engine.Service<platform::Trace>().AddListener([this](const platform::TraceEvent& e) {
      std::string what = e.kind;
      if (e.kind == "log" || e.kind == "warning" || e.kind == "error") what += ": " + e.Text("text");
      if (e.kind == "sound") what += ": " + e.Text("name");
      if (e.kind == "state" || e.kind == "panel") what += ": " + e.Text("value");
      if (e.kind == "analytics") what += ": " + e.Text("status");
      if (e.kind == "prefs") {
        const platform::TraceEvent::Value* value = e.Find("value");
        const int64_t* number = value ? std::get_if<int64_t>(value) : nullptr;
        what += ": " + e.Text("key") + "=" + (number ? std::to_string(*number) : "?");
      }
      events.push_back({engine.time().frameCount, what});
    });
    engine.Service<platform::PrefsStore>().SetInt("LastLevelIndex", level);
    test::LoadMainScene(engine, std::move(folders));
    std::string error;
    auto parsed = app::ParseScript("at 0.5 click /UI/StartPanel/Play\n" + script, "run.txt", error);
    EXPECT_TRUE(parsed) << error;
    if (parsed) runner = std::make_unique<app::ScriptRunner>(engine, std::move(*parsed));
  }
  ScriptedGame(const ScriptedGame&) = delete;
  ScriptedGame& operator=(const ScriptedGame&) = delete;

  void RunUntil(double seconds) {
    while (engine.time().time < seconds - 1e-6) {
      if (runner) runner->RunDue(kFrame);
      engine.Step(kFrame);
    }
  }
  /// Frames of the events that read so, in order.
  std::vector<int64_t> FramesOf(const std::string& what) const {
    std::vector<int64_t> out;
    for (const TracedEvent& e : events)
      if (e.what == what) out.push_back(e.frame);
    return out;
  }
  /// Every warning and error, as read.
  std::vector<std::string> Problems() const {
    std::vector<std::string> out;
    for (const TracedEvent& e : events)
      if (e.what.starts_with("error") || e.what.starts_with("warning")) out.push_back(e.what);
    return out;
  }

  platform::Engine engine;
  std::unique_ptr<app::ScriptRunner> runner;
  std::vector<TracedEvent> events;
  platform::Subscription tracing;
};

}  // namespace test
