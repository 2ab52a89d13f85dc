// The command line of the sling binary: what it reads, and what it refuses with the reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/options.h"

namespace fs = std::filesystem;

namespace {

// An empty optional means the line was refused, and error then holds the reason. The arguments
// come by value, so a test can write them as a braced list. The views point into string literals,
// which outlast the call.
std::optional<app::Options> Parse(std::vector<std::string_view> args, std::string& error) {
  return app::ParseOptions(args, error);
}

TEST(Options, TheCommandLineIsReadOrRefusedWithTheReason) {
  std::string error;
  // One long line sets many options at once, so an option that took too few or too many words
  // would upset the ones after it.
  auto o = Parse({"--headless", "--frames", "60", "--dt", "0.02", "--script", "s.txt", "--trace", "t.jsonl", "--prefs",
                  "p.db", "--seed", "7", "--level", "3", "--data", "mine"},
                 error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->frames, 60);
  // Compared with a tolerance of a few rounding steps, since 0.02 has no exact float.
  EXPECT_FLOAT_EQ(o->dt, 0.02f);
  EXPECT_TRUE(o->dtGiven);  // a window's frames too step at it
  EXPECT_EQ(o->script, fs::path("s.txt"));
  EXPECT_EQ(o->seed, 7u);
  EXPECT_EQ(o->level, 3);
  EXPECT_EQ(o->data, fs::path("mine"));

  // Options may stand before the command word. The words after check are its files, so mine stays
  // the value of --data and only a.json and b.json are counted.
  auto check = Parse({"--data", "mine", "check", "a.json", "b.json"}, error);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->command, app::Options::Command::Check);
  EXPECT_EQ(check->checkFiles.size(), 2u);
  // Help is chosen even when it comes after an option that is valid on its own.
  EXPECT_EQ(Parse({"--frames", "1", "--help"}, error)->command, app::Options::Command::Help);
  // A screenshot needs a frame count but does not make the run headless. With no --window the size
  // falls back to 540 by 960.
  auto shot = Parse({"--screenshot", "s.png", "--frames", "3"}, error);
  ASSERT_TRUE(shot) << error;
  EXPECT_FALSE(shot->headless);
  EXPECT_EQ(shot->screenshot, fs::path("s.png"));
  EXPECT_EQ(std::pair(shot->windowWidth, shot->windowHeight), std::pair(540, 960));
  // Set only by --dt, so a run can tell a frame time that was asked for from the default.
  EXPECT_FALSE(shot->dtGiven);
  // The longest range allowed, at the top of what a 32-bit int holds: 2147483647 - 2147383648 + 1
  // = 100000 levels. A length worked out carelessly in int could overflow here.
  auto most = Parse({"--autoplay", "--levels", "2147383648-2147483647"}, error);
  ASSERT_TRUE(most) << error;
  EXPECT_EQ(std::pair(most->firstLevel, most->lastLevel), std::pair(2147383648, 2147483647));
  auto wide = Parse({"--window", "1280x720"}, error);
  ASSERT_TRUE(wide) << error;
  EXPECT_EQ(std::pair(wide->windowWidth, wide->windowHeight), std::pair(1280, 720));

  // Each message is matched whole, so a change of wording in the parser must be made here too.
  // Several rows sit just past a limit: 1-100001 is one level more than the 100000 allowed, and
  // 1e-30 is positive but below 0.0001. The nan row matters because nan compares false with both
  // bounds, so a test for "too small or too large" alone would let it through.
  const std::pair<std::vector<std::string_view>, const char*> refused[] = {
      {{"--headless"},
       "--headless needs --frames N (or --autoplay, which runs until the bot is done, or a script recorded with "
       "--record)"},
      {{"--headless", "--frames", "0"}, "--frames: expected a whole number of frames, 1 or more, found '0'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--station", "-1"}, "--station: expected a station's number, 0 or more, found '-1'"},
      {{"--headless", "--frames", "2", "--top-down"}, "--top-down draws in a window; it does not go with --headless"},
      {{"--dt", "0"}, "--dt: expected a frame time in seconds, from 0.0001 to 0.333, found '0'"},
      {{"--dt", "nan"}, "--dt: expected a frame time in seconds, from 0.0001 to 0.333, found 'nan'"},
      {{"--dt", "inf"}, "--dt: expected a frame time in seconds, from 0.0001 to 0.333, found 'inf'"},
      {{"--dt", "1e-30"}, "--dt: expected a frame time in seconds, from 0.0001 to 0.333, found '1e-30'"},
      {{"--dt", "2"}, "--dt: expected a frame time in seconds, from 0.0001 to 0.333, found '2'"},
      {{"--dt", "-0.1"}, "--dt: expected a frame time in seconds, from 0.0001 to 0.333, found '-0.1'"},
      {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 4294967295, found '-1'"},
      {{"--level", "0"}, "--level: expected a level number, 1 or more, found '0'"},
      {{"--autoplay", "--levels", "1-100001"},
       "--levels: expected a range of level numbers, A-B with 1 <= A <= B, of at most 100000 levels, found '1-100001'"},
      {{"--autoplay", "--levels", "3-2"},
       "--levels: expected a range of level numbers, A-B with 1 <= A <= B, of at most 100000 levels, found '3-2'"},
      {{"--fullscreen"}, "unknown argument '--fullscreen'"},
      {{"--window", "1280"}, "--window: expected a size in pixels, WIDTHxHEIGHT, each from 16 to 8192, found '1280'"},
      {{"--window", "8x8"}, "--window: expected a size in pixels, WIDTHxHEIGHT, each from 16 to 8192, found '8x8'"},
      {{"--window", "640x-1"},
       "--window: expected a size in pixels, WIDTHxHEIGHT, each from 16 to 8192, found '640x-1'"},
      {{"check"}, "check needs at least one data file"},
      {{"--screenshot", "s.png"}, "--screenshot needs --frames N"},
      {{"--screenshot", ""}, "--screenshot: expected a file name, found ''"},
      {{"--headless", "--frames", "2", "--screenshot", "s.png"},
       "--screenshot draws in a window; it does not go with --headless"},
  };
  for (const auto& [args, message] : refused) {
    // The string is shared by all rows. Without the clear, a refusal that gave no reason would
    // show the message of the row before.
    error.clear();
    EXPECT_FALSE(Parse(args, error)) << message;
    EXPECT_EQ(error, message);
  }
}

// The lesson of the first play shows in a game a person plays, and in other runs only when asked.
TEST(Options, TheGhostFingerShowsInAPlayersGameOrWhenAsked) {
  // Without the flag, a headless run, a script, the bot or a screenshot each turns the finger off.
  // The last two rows show that --ghost-finger outweighs these, even two of them together.
  struct Case {
    std::vector<std::string_view> args;
    bool shows;
  } cases[] = {
      {{}, true},
      {{"--window", "1280x720"}, true},
      {{"--headless", "--frames", "9"}, false},
      {{"--script", "s.txt"}, false},
      {{"--autoplay"}, false},
      {{"--screenshot", "s.png", "--frames", "3"}, false},
      {{"--headless", "--frames", "9", "--ghost-finger"}, true},
      {{"--screenshot", "s.png", "--frames", "3", "--script", "s.txt", "--ghost-finger"}, true},
  };
  for (const Case& c : cases) {
    std::string error;
    auto o = Parse(c.args, error);
    ASSERT_TRUE(o) << error;
    // The rows have no names, so the arguments are printed to tell which one failed.
    EXPECT_EQ(app::ShowsGhostFinger(*o), c.shows) << testing::PrintToString(c.args);
  }
}

}  // namespace
