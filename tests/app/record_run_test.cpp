// Recorded runs played again: a window's run on the clock and a bot's won level, each written
// by --record and played by --script without a window, trace for trace.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/binary.h"
#include "tests/platform/virtual_display.h"

namespace fs = std::filesystem;

namespace {

using app_test::Binary;
using app_test::TraceEvents;
using Events = std::vector<nlohmann::json>;

// The bot's reports of its own play, which a replay without the bot lacks.
Events LessTheBotsReports(const Events& events) {
  Events out;
  std::copy_if(events.begin(), events.end(), std::back_inserter(out), [](const nlohmann::json& e) {
    return e["kind"] != "autoplay" && !(e.contains("text") && std::string(e["text"]).starts_with("autoplay: "));
  });
  return out;
}

int Count(const Events& events, const std::string& kind, const std::string& field, const std::string& value) {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const nlohmann::json& e) {
    return e["kind"] == kind && e.contains(field) && e[field] == value;
  }));
}

// The frame times of a recording, in order.
std::vector<float> FrameTimes(const fs::path& recording) {
  std::vector<float> times;
  std::ifstream in(recording);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    if (words >> first && first == "frame-times")
      for (float dt; words >> dt;) times.push_back(dt);
  }
  return times;
}

TEST_F(Binary, AWindowedRunOnTheClockPlaysAgainHeadlessToTheSameTrace) {
  if (std::string why = platform::test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  platform::test::UseSoftwareGl();
  fs::path script = Script(
      "at 0.5 click /UI/StartPanel/Play\n"
      "at 3 watch /Player/AimTarget localRotation every 20 frames until 6\n"
      "at 4 press 270 500\n"
      "at 4.1 move 230 440\n"
      "at 4.6 release\n"
      "at 5 click /UI/GameplayPanel/Pause\n"
      "at 5.5 click /UI/PausePanel/Card/Resume\n");
  std::string err;
  ASSERT_EQ(Run("--frames 400 --prefs :memory: --script " + script.string() + " --record run.txt --trace window.jsonl",
                err),
            0)
      << err;
  const std::vector<float> times = FrameTimes(folder / "run.txt");
  ASSERT_EQ(times.size(), 400u);
  EXPECT_GT(std::set<float>(times.begin(), times.end()).size(), 1u) << "the clock's frame times, not one fixed";
  ASSERT_EQ(Run("--headless --prefs :memory: --script run.txt --trace replay.jsonl", err), 0) << err;
  const Events window = TraceEvents(folder / "window.jsonl");
  EXPECT_EQ(TraceEvents(folder / "replay.jsonl"), window);
  EXPECT_EQ(Count(window, "state", "value", "Pause"), 1);
  EXPECT_GE(Count(window, "sound", "name", "sounds/release"), 1);
}

// The bot wins level 1 headless; its recording drives a window, whose own recording plays
// again headless: one game three times over, shots, kills and the win alike.
TEST_F(Binary, ABotsWonLevelRecordedPlaysAgainInAWindowAndHeadlessToTheSameTrace) {
  if (std::string why = platform::test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  platform::test::UseSoftwareGl();
  std::string err;
  // Seed 2 wins at the first attempt, which keeps the window's run short.
  ASSERT_EQ(Run("--headless --autoplay --levels 1-1 --seed 2 --prefs :memory: --record bot.txt --trace bot.jsonl", err),
            0)
      << err;
  ASSERT_EQ(Run("--prefs :memory: --script bot.txt --record window.txt --trace window.jsonl", err), 0) << err;
  ASSERT_EQ(Run("--headless --prefs :memory: --script window.txt --trace replay.jsonl", err), 0) << err;
  const Events window = TraceEvents(folder / "window.jsonl");
  EXPECT_EQ(LessTheBotsReports(TraceEvents(folder / "bot.jsonl")), window);
  EXPECT_EQ(TraceEvents(folder / "replay.jsonl"), window);
  EXPECT_EQ(Count(window, "state", "value", "Win"), 1);
  EXPECT_GE(Count(window, "log", "text", "death"), 3);
  EXPECT_GE(Count(window, "haptic", "pattern", "soft"), 3);  // a pulse a shot
}

TEST_F(Binary, ARecordingThatCannotBeWrittenAndAHeadlessScriptWithoutFramesAreRefused) {
  std::string err;
  EXPECT_EQ(Run("--headless --frames 10 --prefs :memory: --record /no/such/folder/r.txt", err), 2);
  EXPECT_EQ(err, "sling: /no/such/folder/r.txt: cannot be written (No such file or directory)\n");
  fs::path script = Script("at 0.5 click /UI/StartPanel/Play\n");
  EXPECT_EQ(Run("--headless --prefs :memory: --script " + script.string(), err), 2);
  EXPECT_EQ(err,
            "sling: --headless needs --frames N (or --autoplay, which runs until the bot is done, or a script "
            "recorded with --record)\n");
}

}  // namespace
