// The sling binary through the game: headless runs and their traces, the menu, the levels,
// the panels, the switches, and the examples the help and the README give.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/data.h"
#include "tests/app/binary.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using app_test::Binary;
using app_test::TraceEvents;

TEST_F(Binary, AHeadlessRunWritesWellFormedTraceLines) {
  std::string err;
  fs::path trace = folder / "t.jsonl";
  ASSERT_EQ(Run("--headless --frames 60 --level 2 --trace " + trace.string() + " --prefs " + (folder / "p.db").string(),
                err),
            0)
      << err;
  std::ifstream in(trace);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    auto event = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(event.is_object()) << line;
    EXPECT_TRUE(event["frame"].is_number_integer()) << line;
    EXPECT_TRUE(event["time"].is_number()) << line;
    EXPECT_TRUE(event["kind"].is_string()) << line;
  }
  EXPECT_GE(lines, 1);
}

// The terminal keeps to what asks for attention: the design's plain lines ("OnStart", the map's
// letters) go to the trace only, unless --verbose asks for them too.
TEST_F(Binary, TheTerminalShowsPlainLinesOnlyWhenVerbose) {
  fs::path script = Script("at 0.5 call KorvBaseManager.GetLastLevel false\n");
  fs::path trace = folder / "t.jsonl";
  const std::string run = "--headless --frames 60 --prefs :memory: --script " + script.string() + " --trace " +
                          trace.string();
  std::string quiet, verbose;
  ASSERT_EQ(Run(run, quiet), 0) << quiet;
  EXPECT_EQ(quiet.find("OnStart"), std::string::npos) << quiet;
  std::ifstream in(trace);
  std::string traced((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(traced.find(R"("text":"OnStart")"), std::string::npos);
  ASSERT_EQ(Run(run + " --verbose", verbose), 0) << verbose;
  EXPECT_NE(verbose.find("OnStart"), std::string::npos) << verbose;
}

// A run is a function of its data, script and seed: the same scripted level played twice
// writes the same trace, byte for byte.
TEST_F(Binary, TheSameScriptedLevelTracesTheSameTwice) {
  fs::path script = Script(
      "at 0.5 call KorvBaseManager.GetLastLevel false\n"
      "at 2.0 press 270 480\n"
      "at 2.3 move 300 520\n"
      "at 3.2 release\n"
      "at 4.0 press 260 470\n"
      "at 4.8 release\n");
  std::string traces[2];
  for (std::string& trace : traces) {
    std::string err;
    fs::path file = folder / "t.jsonl";
    ASSERT_EQ(Run("--headless --frames 600 --seed 7 --prefs :memory: --script " + script.string() + " --trace " +
                      file.string(),
                  err),
              0)
        << err;
    std::ifstream in(file, std::ios::binary);
    trace.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(traces[0].find(R"("name":"LevelStarted_0")"), std::string::npos) << traces[0];
  EXPECT_EQ(traces[0], traces[1]);
}

// The real start-up from the bundled main scene, a level played from the menu, won, a stray
// failure after the win, and the next level.
TEST_F(Binary, StartsInTheMenuAndPlaysTheLevelsOfTheBundledData) {
  const std::vector<nlohmann::json> traced = Play(
      "at 0.5 call KorvBaseManager.GetLastLevel false\n"
      "at 1.0 call KorvBaseManager.WinState\n"
      "at 1.1 call KorvBaseManager.FailState\n"
      "at 1.5 call KorvBaseManager.GetLastLevel false\n",
      120);

  // "kind: what" of the game flow's kinds; the level floors' navigation warnings left out.
  std::vector<std::string> events;
  for (const nlohmann::json& e : traced) {
    std::string kind = e["kind"];
    std::string what;
    if (kind == "social" || kind == "log" || kind == "warning" || kind == "error")
      what = e["text"];
    else if (kind == "state")
      what = e["value"];
    else if (kind == "analytics")
      what = std::string(e["status"]) + " " + std::string(e["name"]);
    else if (kind == "prefs")
      what = std::string(e["key"]) + "=" + std::to_string(int(e["value"]));
    else
      continue;
    if (kind == "warning" && what.starts_with("navigation surface")) continue;
    events.push_back(kind + ": " + what);
  }
  const std::vector<std::string> expected = {
      "social: initialised",
      "state: Main",
      // The level map lays out its row for level 1 and reveals its first slot.
      "log: currentLevelIndex: 0",
      "log: b",
      "log: a",
      "log: a",
      "log: a",
      "log: a",
      "log: Level Activated",
      "prefs: LastLevelIndex=1",
      "log: OnStart",
      "log: first",
      "state: Play",
      "analytics: start LevelStarted_0",
      "log: Load Level",
      "analytics: complete LevelCompleted_0",
      "prefs: levelStars_1=3",
      "prefs: playedLevelCount=1",
      "prefs: LastLevelIndex=2",
      "state: Win",
      "log: KorvBaseManager: FailState ignored; this level attempt has already ended",
      "prefs: LastLevelIndex=2",
      "log: OnStart",
      "log: first",
      "state: Play",
      "analytics: start LevelStarted_1",
      "log: Load Level",
  };
  EXPECT_EQ(events, expected);
}

// The game states a trace file records, in order.
std::vector<std::string> TracedStates(const fs::path& trace) {
  std::vector<std::string> states;
  for (const nlohmann::json& e : TraceEvents(trace))
    if (e["kind"] == "state") states.push_back(e["value"]);
  return states;
}

TEST_F(Binary, TheExamplesOfTheHelpAndTheReadmeRunAsShown) {
  // The help quotes script actions; all of them make one script.
  std::ofstream helpScript(folder / "help.txt");
  const std::string help = app::UsageText();
  int actions = 0;
  for (size_t open = help.find("\"at "); open != std::string::npos; open = help.find("\"at ", open + 1)) {
    size_t close = help.find('"', open + 1);
    ASSERT_NE(close, std::string::npos);
    helpScript << help.substr(open + 1, close - open - 1) << "\n";
    ++actions;
    open = close;
  }
  helpScript.close();
  EXPECT_GE(actions, 5);
  std::vector<std::string> commands = {
      "--headless --frames 300 --prefs :memory: --script help.txt --trace trace.jsonl"};

  // The README's code blocks: a script block opens with "# <file name>", commands run the binary.
  std::ifstream readme(BundledDataFolder().parent_path() / "README.md");
  ASSERT_TRUE(readme) << "no README.md beside " << BundledDataFolder();
  const std::string binary = "build/release/app/sling ";
  std::ofstream block;
  bool inBlock = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("```")) {
      inBlock = !inBlock;
      block.close();
    } else if (inBlock && !block.is_open() && line.starts_with("# ") && line.ends_with(".txt")) {
      block.open(folder / line.substr(2));
    } else if (inBlock && block.is_open()) {
      block << line << "\n";
    } else if (inBlock && line.starts_with(binary)) {
      commands.push_back(line.substr(binary.size()));
    }
  }
  ASSERT_GE(commands.size(), 2u);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    fs::remove(folder / "trace.jsonl");
    std::string err;
    EXPECT_EQ(Run(command, err), 0) << err;
    std::vector<std::string> states = TracedStates(folder / "trace.jsonl");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), "Main");
    EXPECT_NE(std::find(states.begin(), states.end(), "Play"), states.end());
  }
}

// The bundled interface through a game: Play, a win, Next, a failure paused half way.
TEST_F(Binary, ThePanelsFollowTheGameWithTheirDelaysAndThePauseHoldsThem) {
  const std::vector<nlohmann::json> traced = Play(
      "at 0.5 click /UI/StartPanel/Play\n"
      "at 1.0 call KorvBaseManager.WinState\n"
      "at 2.5 click /UI/WinPanel/Card/Next\n"
      "at 3.0 call KorvBaseManager.FailState\n"
      "at 3.5 click /UI/GameplayPanel/Pause\n"  // the clock stops for 1.5 s
      "at 5.0 click /UI/PausePanel/Card/Resume\n",
      420);
  struct Shown {
    std::string kind, value;
    double time;  // game seconds
  };
  std::vector<Shown> shown;
  for (const nlohmann::json& e : traced)
    if (e["kind"] == "panel" || e["kind"] == "state") shown.push_back({e["kind"], e["value"], e["time"]});
  const Shown expected[] = {
      {"panel", "start", 0},      {"panel", "start", 0.017},  {"state", "Main", 0.017},  // start-up
      {"state", "Play", 0.5},     {"panel", "gameplay", 0.5}, {"state", "Win", 1.0},
      {"panel", "win", 2.0},  // 1 s after the win
      {"state", "Play", 2.5},     {"panel", "gameplay", 2.5}, {"state", "Fail", 3.0},
      {"state", "Pause", 3.5},    {"panel", "pause", 3.5},  // no game time passes
      {"panel", "none", 3.5},     {"state", "Fail", 3.5},   // back where it was, every panel off
      {"panel", "gameplay", 3.5},                           // shown by Resume
      {"panel", "fail", 5.0},                               // 2 s of game time
  };
  ASSERT_EQ(shown.size(), std::size(expected));
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].kind + " " + shown[i].value, expected[i].kind + " " + expected[i].value) << i;
    EXPECT_NEAR(shown[i].time, expected[i].time, 0.02) << shown[i].kind << " " << shown[i].value;
  }
}

// The sound and vibration switches turned off in one run are still off in the next on the same
// preferences file: that run traces no sound and no pulse through a click, a draw and a shot,
// where a run on fresh preferences traces them. Neither run has a sound card, and neither
// complains about it.
TEST_F(Binary, SwitchesTurnedOffStayOffAfterARestartAndARunWithoutASoundCardIsClean) {
  Script(
      "at 0.1 click /UI/StartPanel/Settings/Sound\n"
      "at 0.2 click /UI/StartPanel/Settings/Vibration\n",
      "off.txt");
  Script(
      "at 0.5 click /UI/StartPanel/Play\n"
      "at 4 press 270 500\n"
      "at 4.6 release\n",
      "shot.txt");
  const std::string noSoundCard = "SDL_AUDIODRIVER=no-such-output";
  const fs::path prefs = folder / "p.db";
  const fs::path trace = folder / "t.jsonl";
  auto kinds = [&](std::vector<std::string>& problems) {
    std::map<std::string, int> count;
    for (const nlohmann::json& e : TraceEvents(trace)) {
      ++count[e["kind"]];
      if ((e["kind"] == "warning" || e["kind"] == "error") && !std::string(e["text"]).starts_with("navigation surface"))
        problems.push_back(e["text"]);
      if (e["kind"] == "prefs" && (e["key"] == "isSoundMuted" || e["key"] == "isVibrationOff"))
        ++count["switch written"];
    }
    return count;
  };
  std::string err;
  std::vector<std::string> problems;
  ASSERT_EQ(Run("--headless --frames 20 --prefs " + prefs.string() + " --script off.txt --trace " + trace.string(), err,
                noSoundCard),
            0)
      << err;
  EXPECT_EQ(kinds(problems)["switch written"], 2);

  struct Case {
    std::string prefs;
    bool switchedOff;
  };
  for (const Case& c : {Case{prefs.string(), true}, Case{":memory:", false}}) {
    SCOPED_TRACE(c.prefs);
    ASSERT_EQ(Run("--headless --frames 330 --prefs " + c.prefs + " --script shot.txt --trace " + trace.string(), err,
                  noSoundCard),
              0)
        << err;
    std::map<std::string, int> count = kinds(problems);
    EXPECT_EQ(count["sound"] == 0, c.switchedOff) << count["sound"] << " sounds";
    EXPECT_EQ(count["haptic"] == 0, c.switchedOff) << count["haptic"] << " pulses";
    EXPECT_EQ(count["switch written"], 0);
  }
  EXPECT_EQ(problems, std::vector<std::string>{});
}

// --station starts each level at that station: the character comes from the stand point of the
// station before, only that station's rats are out, and the bot clears the rest of the level
// from there. A station the level lacks is an error, and the level starts at its first.
TEST_F(Binary, AStationGivenStartsTheLevelThereAndOneItLacksIsAnError) {
  Script(
      "at 0.1 call KorvBaseManager.GetLastLevel false\n"
      "at 1 watch /Level_5 LevelManager.currentStationIndex\n"
      "at 9 watch /Player position\n"
      "at 9 watch /Level_5/Station1/Insect0 active\n"
      "at 9 watch /Level_5/Station2/Insect0 active\n");
  std::string err;
  ASSERT_EQ(Run("--headless --frames 600 --level 5 --station 2 --prefs :memory: --script s.txt --trace trace.jsonl",
                err),
            0)
      << err;
  std::map<std::string, nlohmann::json> watched;
  for (const nlohmann::json& e : TraceEvents(folder / "trace.jsonl"))
    if (e["kind"] == "value") watched[std::string(e["path"]) + " " + std::string(e["field"])] = e["value"];
  EXPECT_EQ(watched["/Level_5 LevelManager.currentStationIndex"], 2);
  EXPECT_NEAR(watched["/Player position"][0], 24, 0.5);  // at the third room's stand point
  EXPECT_EQ(watched["/Level_5/Station1/Insect0 active"], false);
  EXPECT_EQ(watched["/Level_5/Station2/Insect0 active"], true);
  EXPECT_EQ(Run("--headless --autoplay --levels 5-5 --station 2 --prefs :memory:", err), 0) << err;

  EXPECT_EQ(Run("--headless --frames 30 --level 1 --station 3 --prefs :memory: --script s.txt", err), 1);
  EXPECT_NE(err.find("error: --station 3: '/Level_1' has stations 0 to 0; it starts at 0\n"), std::string::npos) << err;
}

}  // namespace
