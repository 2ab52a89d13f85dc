// --watch-data in a window: a level and then a template saved during the run play at once, at
// the station the level was at; a broken save of the level is reported on screen and in the log
// while the last good level plays on.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/data.h"
#include "tests/app/binary.h"
#include "tests/platform/virtual_display.h"

namespace fs = std::filesystem;

namespace {

using app_test::Binary;
using app_test::TraceEvents;

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Binary, ALevelOrTemplateSavedDuringAWindowedRunPlaysAtOnceAndABrokenOneIsReportedWhileItPlaysOn) {
  if (std::string why = platform::test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  platform::test::UseSoftwareGl();
  // Level 2 as a designer's level 13; the script moves it on to its second station.
  const fs::path level = folder / "mine" / "Levels" / "Level_13.json";
  fs::create_directories(level.parent_path());
  std::string text = Read(platform::BundledDataFolder() / "Levels" / "Level_2.json");
  text.replace(text.find("\"Level_2\""), 9, "\"Level_13\"");
  std::ofstream(level) << text;
  Script(
      "at 0.2 call KorvBaseManager.GetLastLevel false\n"
      "at 0.5 call LevelManager.IncreaseStationIndex\n"
      "at 0.6 watch /Level_13 LevelManager.currentStationIndex every 10 frames\n"
      "at 0.6 watch /Level_13 LevelManager.isLastLevel every 10 frames\n"
      "at 0.6 watch /Level_13/Station1/Insect0 NavAgent.speed every 10 frames\n"
      "at 0.6 watch /UI/DataError active every 10 frames\n"
      "at 0.6 watch /UI/DataError UiText.text every 10 frames\n");
  const fs::path trace = folder / "t.jsonl";
  const pid_t run = Start("--watch-data --data mine --level 13 --frames 1200 --prefs :memory: --script s.txt --trace " +
                          trace.string());
  ASSERT_TRUE(AwaitTraced(trace, R"("field":"LevelManager.currentStationIndex","value":1})"));

  std::string last = text;
  last.replace(last.find("\"isLastLevel\": false"), 20, "\"isLastLevel\": true");
  std::ofstream(level) << last;
  ASSERT_TRUE(AwaitTraced(trace, R"("field":"LevelManager.isLastLevel","value":true})"));
  // The rats of level 2 walk at the template's speed.
  std::string rat = Read(platform::BundledDataFolder() / "Templates" / "Rat.json");
  rat.replace(rat.find("\"speed\": 1.6"), 12, "\"speed\": 2.5");
  fs::create_directories(folder / "mine" / "Templates");
  std::ofstream(folder / "mine" / "Templates" / "Rat.json") << rat;
  ASSERT_TRUE(AwaitTraced(trace, R"("field":"NavAgent.speed","value":2.5})"));
  std::ofstream(level) << "{\"name\": \"Level_13\",\n  broken";
  ASSERT_TRUE(AwaitTraced(trace, R"("path":"/UI/DataError","field":"active","value":true})"));
  // The run plays its frames out, however slowly a loaded machine draws them.
  EXPECT_EQ(Await(run, std::chrono::seconds(120)), 1) << "a broken save is an error of the run";

  struct Reading {
    int frame;
    std::string field;
    nlohmann::json value;
  };
  int levelSaved = -1, reloaded = -1, broken = -1;
  std::vector<Reading> readings;
  for (const nlohmann::json& e : TraceEvents(trace)) {
    const std::string what = e.contains("text") ? std::string(e["text"]) : "";
    if (what == "--watch-data: reloaded Levels/Level_13" && levelSaved < 0) levelSaved = e["frame"];
    if (what == "--watch-data: reloaded Templates/Rat") reloaded = e["frame"];
    if (e["kind"] == "error" && what.starts_with("--watch-data: mine/Levels/Level_13.json:2:")) broken = e["frame"];
    if (e["kind"] == "value") readings.push_back({e["frame"], e["field"], e["value"]});
  }
  ASSERT_GT(levelSaved, 0);
  ASSERT_GT(reloaded, levelSaved);
  ASSERT_GT(broken, reloaded);
  for (const Reading& r : readings) {
    SCOPED_TRACE(r.frame);
    // Watches read at the end of the frame, so the frame of a reload already reads its outcome.
    if (r.field == "LevelManager.isLastLevel") {
      EXPECT_EQ(r.value, r.frame >= levelSaved);
      continue;
    }
    if (r.frame <= reloaded) continue;
    // The saved level plays at the station the last one was at, and keeps playing once broken.
    if (r.field == "LevelManager.currentStationIndex") {
      EXPECT_EQ(r.value, 1);
    } else if (r.field == "NavAgent.speed") {
      EXPECT_EQ(r.value, 2.5);
    } else if (r.field == "active") {
      EXPECT_EQ(r.value, r.frame >= broken);
    } else if (r.frame >= broken) {
      EXPECT_TRUE(std::string(r.value).starts_with("mine/Levels/Level_13.json:2:")) << r.value;
    }
  }
}

}  // namespace
