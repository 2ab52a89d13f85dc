#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "platform/data.h"
#include "tests/app/binary.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using app_test::Binary;

// The bot plays every shipped level through the pointer alone, as a player would, and wins
// each, with nothing warned or failed on the way.
TEST_F(Binary, TheBotWinsEveryShippedLevel) {
  int levels = 0;
  while (fs::exists(BundledDataFolder() / "Levels" / ("Level_" + std::to_string(levels + 1) + ".json"))) ++levels;
  ASSERT_GE(levels, 1);
  std::string err;
  fs::path trace = folder / "t.jsonl";
  EXPECT_EQ(Run("--headless --autoplay --levels 1-" + std::to_string(levels) + " --prefs :memory: --trace " +
                    trace.string(),
                err),
            0)
      << err;
  std::vector<int> won;
  for (nlohmann::json& event : app_test::TraceEvents(trace)) {
    EXPECT_NE(event["kind"], "warning") << event;
    EXPECT_NE(event["kind"], "error") << event;
    if (event["kind"] == "autoplay" && event["won"] == true) won.push_back(event["level"]);
  }
  std::vector<int> all(levels);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(won, all);
}

// Without --levels the bot plays the stored level once, and reports it by its number.
TEST_F(Binary, TheBotReportsTheStoredLevelItPlayed) {
  std::string err;
  fs::path trace = folder / "t.jsonl";
  EXPECT_EQ(Run("--headless --autoplay --level 2 --prefs :memory: --trace " + trace.string(), err), 0) << err;
  std::vector<int> reported;
  for (nlohmann::json& event : app_test::TraceEvents(trace))
    if (event["kind"] == "autoplay") reported.push_back(event["level"]);
  ASSERT_FALSE(reported.empty());
  for (int level : reported) EXPECT_EQ(level, 2);
}

// A lost attempt says what was left: the station, its rats, where each is and whether the bot
// saw it. The first level, with rats that no stone can kill (in the level and the template its
// rats are placed from), is lost.
TEST_F(Binary, TheBotSaysWhyItLostAnAttempt) {
  for (const char* file : {"Levels/Level_1.json", "Templates/Rat.json"}) {
    fs::create_directories((folder / "mine" / file).parent_path());
    std::ifstream bundled(BundledDataFolder() / file);
    std::string text(std::istreambuf_iterator<char>(bundled), {});
    for (size_t at = text.find("\"health\": "); at != std::string::npos; at = text.find("\"health\": ", at + 1))
      text.replace(at, text.find_first_of(",}", at) - at, "\"health\": 1000");
    std::ofstream(folder / "mine" / file) << text;
  }
  std::string err;
  fs::path trace = folder / "t.jsonl";
  Run("--headless --autoplay --levels 1-1 --frames 1600 --prefs :memory: --data " + (folder / "mine").string() +
          " --trace " + trace.string(),
      err);
  std::vector<std::string> lost;
  for (nlohmann::json& event : app_test::TraceEvents(trace))
    if (event["kind"] == "log" && std::string(event["text"]).starts_with("autoplay: level 1 lost at"))
      lost.push_back(event["text"]);
  ASSERT_EQ(lost.size(), 1u) << err;
  EXPECT_TRUE(
      lost[0].starts_with("autoplay: level 1 lost at station 1 of 1, 3 rats left: /Level_1/Station0/Insect0 at ("))
      << lost[0];
  EXPECT_NE(lost[0].find(" m away, in sight"), std::string::npos) << lost[0];
}

// A level the bot is given that cannot be loaded ends its run at once with the reason, and no
// result is reported for it nor for the level the game put in its place.
TEST_F(Binary, TheBotStopsOnALevelThatCannotBeLoaded) {
  struct Case {
    int broken;          // the level whose file is broken
    std::string levels;  // the bot's plan
    std::string error;
  };
  const Case cases[] = {
      {1, "1-1", "autoplay: level 1 cannot be played (the game went back to the menu); the bot stops"},
      {3, "3-3", "autoplay: level 3 cannot be played (the game began level 1 in its place); the bot stops"},
      // The largest level number wraps round to level 22 of the 25 bundled ones.
      {22, "2147483647-2147483647",
       "autoplay: level 22 cannot be played (the game began level 1 in its place); the bot stops"},
  };
  fs::create_directories(folder / "mine/Levels");
  fs::path trace = folder / "t.jsonl";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    fs::remove_all(folder / "mine/Levels");
    fs::create_directories(folder / "mine/Levels");
    const std::string name = "Level_" + std::to_string(c.broken);
    std::ofstream(folder / "mine/Levels" / (name + ".json")) << R"({"name": ")" << name << R"(", "layer": "Nope"})";
    std::string err;
    EXPECT_EQ(Run("--headless --autoplay --levels " + c.levels + " --prefs :memory: --data " +
                      (folder / "mine").string() + " --trace " + trace.string(),
                  err),
              1);
    EXPECT_NE(err.find("error: " + c.error + "\n"), std::string::npos) << err;
    for (nlohmann::json& event : app_test::TraceEvents(trace)) EXPECT_NE(event["kind"], "autoplay") << event;
  }
}

}  // namespace
