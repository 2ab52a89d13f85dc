#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/options.h"
#include "app/script.h"
#include "app/trace_file.h"
#include "platform/data.h"
#include "platform/engine.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class Door : public Component {
 public:
  std::vector<bool> opened;
  void Open(bool fast) { opened.push_back(fast); }
  void Close() { opened.clear(); }
};

}  // namespace

SLING_COMPONENT(Door) { type.Operation("Open", &Door::Open).Operation("Close", &Door::Close); }

namespace {

std::optional<app::Options> Parse(std::vector<std::string_view> args, std::string& error) {
  return app::ParseOptions(args, error);
}

TEST(Options, TheCommandLineIsReadOrRefusedWithTheReason) {
  std::string error;
  auto o = Parse({"--headless", "--frames", "60", "--dt", "0.02", "--script", "s.txt", "--trace", "t.jsonl",
                  "--prefs", "p.db", "--seed", "7", "--level", "3", "--data", "mine"},
                 error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->frames, 60);
  EXPECT_FLOAT_EQ(o->dt, 0.02f);
  EXPECT_EQ(o->script, fs::path("s.txt"));
  EXPECT_EQ(o->seed, 7u);
  EXPECT_EQ(o->level, 3);
  EXPECT_EQ(o->data, fs::path("mine"));

  auto check = Parse({"--data", "mine", "check", "a.json", "b.json"}, error);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->command, app::Options::Command::Check);
  EXPECT_EQ(check->checkFiles.size(), 2u);
  EXPECT_EQ(Parse({"--frames", "1", "--help"}, error)->command, app::Options::Command::Help);

  const std::pair<std::vector<std::string_view>, const char*> refused[] = {
      {{"--headless"}, "--headless needs --frames N"},
      {{"--headless", "--frames", "0"}, "--frames: expected a whole number of frames, 1 or more, found '0'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--dt", "0"}, "--dt: expected a frame time in seconds, more than 0 and at most 0.333, found '0'"},
      {{"--dt", "nan"}, "--dt: expected a frame time in seconds, more than 0 and at most 0.333, found 'nan'"},
      {{"--dt", "inf"}, "--dt: expected a frame time in seconds, more than 0 and at most 0.333, found 'inf'"},
      {{"--dt", "2"}, "--dt: expected a frame time in seconds, more than 0 and at most 0.333, found '2'"},
      {{"--dt", "-0.1"}, "--dt: expected a frame time in seconds, more than 0 and at most 0.333, found '-0.1'"},
      {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 4294967295, found '-1'"},
      {{"--level", "0"}, "--level: expected a level number, 1 or more, found '0'"},
      {{"--fullscreen"}, "unknown argument '--fullscreen'"},
      {{"check"}, "check needs at least one data file"},
  };
  for (const auto& [args, message] : refused) {
    error.clear();
    EXPECT_FALSE(Parse(args, error)) << message;
    EXPECT_EQ(error, message);
  }
}

TEST(Script, MalformedLinesNameTheFileTheLineAndTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"press 1 2", "s.txt:1: expected 'at SECONDS ACTION ...', found 'press'"},
      {"# fine\nat x press 1 2", "s.txt:2: expected a time in seconds (0 or more) after 'at', found 'x'"},
      {"at -1 release", "s.txt:1: expected a time in seconds (0 or more) after 'at', found '-1'"},
      {"at 1", "s.txt:1: expected an action after the time (press, move, release, click, call)"},
      {"at 1 jump", "s.txt:1: unknown action 'jump' (press, move, release, click, call)"},
      {"at 1 press 10", "s.txt:1: press needs x and y in pixels"},
      {"at 1 move 10 y", "s.txt:1: move needs x and y in pixels"},
      {"at 1 release 5", "s.txt:1: release needs x and y in pixels, or nothing"},
      {"at 1 click Play", "s.txt:1: click needs the object path of one interface element, like /UI/StartPanel/Play"},
      {"at 1 call Door", "s.txt:1: call needs Type.Operation, found 'Door'"},
      {"at 1 call Dor.Open true", "s.txt:1: unknown component type 'Dor' (did you mean 'Door'?)"},
      {"at 1 call Door.Opn true", "s.txt:1: Door has no operation 'Opn' (did you mean 'Open'?)"},
      {"at 1 call Door.Open 3", "s.txt:1: Door.Open takes no such arguments (number)"},
      {"at 1 call Door.Open \"fast", "s.txt:1: a quoted argument is not closed"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(app::ParseScript(text, "s.txt", error)) << text;
    EXPECT_EQ(error, message);
  }
}

TEST(Script, ActionsRunInTimeOrderOnTheFrameThatReachesThem) {
  std::string error;
  auto script = app::ParseScript(
      "at 0.05 release 30 40  # trailing comment\n"
      "\n"
      "at 0.0 press 10 20\n"
      "at 0.05 call Door.Open true\n"
      "at 0.10 call Door.Open false\n",
      "s.txt", error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->actions.size(), 4u);
  EXPECT_EQ(script->actions[0].line, 3);

  Engine engine;
  engine.log().SetEcho(false);
  Door& door = engine.scene().CreateObject("Door").AddComponent<Door>();
  app::ScriptRunner runner(engine, std::move(*script));
  EXPECT_EQ(runner.Check(), "");
  const float dt = 1.0f / 60;
  std::vector<std::pair<bool, bool>> pointer;  // went down, went up, per frame
  for (int frame = 1; frame <= 6; ++frame) {
    runner.RunDue(dt);
    engine.Step(dt);
    pointer.emplace_back(engine.input().GetPointerDown(), engine.input().GetPointerUp());
    if (frame == 3) {
      EXPECT_EQ(door.opened, std::vector<bool>{true});
    }
  }
  EXPECT_EQ(pointer[0], std::make_pair(true, false));
  EXPECT_EQ(pointer[2], std::make_pair(false, true));  // frame 3 ends at 0.05 s
  EXPECT_EQ(engine.input().pointerPosition(), Vector2(30, 40));
  EXPECT_EQ(door.opened, (std::vector<bool>{true, false}));
  EXPECT_TRUE(runner.finished());
  EXPECT_EQ(runner.failures(), 0);
}

TEST(Script, CallsWithNoTargetAndClicksWithNoInterfaceAreReported) {
  std::string error;
  Engine engine;
  engine.log().SetEcho(false);
  std::vector<std::string> logged;
  engine.log().AddListener([&](LogLevel, std::string_view text) { logged.emplace_back(text); });
  app::ScriptRunner calls(engine, *app::ParseScript("at 0 call Door.Close", "s.txt", error));
  calls.RunDue(0.01f);
  EXPECT_EQ(calls.failures(), 1);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "s.txt:1: call Door.Close: no active Door in the scene");

  app::ScriptRunner clicks(engine, *app::ParseScript("at 0 press 1 1\nat 2 click /UI/Play", "s.txt", error));
  EXPECT_EQ(clicks.Check(),
            "s.txt:2: click needs the interface, which this build does not have yet; use press and release");
  clicks.SetLocator([](std::string_view path) -> std::optional<Vector2> {
    return path == "/UI/Play" ? std::optional<Vector2>(Vector2(5, 6)) : std::nullopt;
  });
  EXPECT_EQ(clicks.Check(), "");
}

TEST(TraceFile, EventsBecomeOneJsonObjectALineWithFrameAndTime) {
  EXPECT_EQ(app::TraceLine({"prefs", {{"key", std::string("LastLevelIndex")}, {"value", int64_t{2}}}}, 3, 0.05),
            R"({"frame":3,"time":0.05,"kind":"prefs","key":"LastLevelIndex","value":2})");
  EXPECT_EQ(app::TraceLine({"log", {{"text", std::string("say \"hi\"\n\xff")}}}, 0, 0),
            R"({"frame":0,"time":0.0,"kind":"log","text":"say \"hi\"\n�"})");
}

class Binary : public ::testing::Test {
 protected:
  Binary() { fs::create_directories(folder); }
  ~Binary() override { fs::remove_all(folder); }

  // Runs sling with arguments; the exit status, with standard error in err.
  int Run(const std::string& args, std::string& err) {
    fs::path errFile = folder / "stderr.txt";
    std::string command = std::string(SLING_BINARY) + " " + args + " 2>" + errFile.string() + " >/dev/null";
    int status = std::system(command.c_str());
    std::ifstream in(errFile);
    err.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path folder = fs::path(::testing::TempDir()) /
                    ("sling_app_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(Binary, AHeadlessRunWritesWellFormedTraceLines) {
  std::string err;
  fs::path trace = folder / "t.jsonl";
  ASSERT_EQ(Run("--headless --frames 60 --level 2 --trace " + trace.string() + " --prefs " +
                    (folder / "p.db").string(),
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

// The real start-up from the bundled main scene, a level played from the menu, won, a stray
// failure after the win, and the next level.
TEST_F(Binary, StartsInTheMenuAndPlaysTheLevelsOfTheBundledData) {
  fs::path script = folder / "s.txt";
  std::ofstream(script) << "at 0.5 call KorvBaseManager.GetLastLevel false\n"
                           "at 1.0 call KorvBaseManager.WinState\n"
                           "at 1.1 call KorvBaseManager.FailState\n"
                           "at 1.5 call KorvBaseManager.GetLastLevel false\n";
  fs::path trace = folder / "t.jsonl";
  std::string err;
  ASSERT_EQ(Run("--headless --frames 120 --prefs :memory: --script " + script.string() + " --trace " + trace.string(),
                err),
            0)
      << err;

  // "kind: what" of the game flow's kinds; the level floors' navigation warnings left out.
  std::vector<std::string> events;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    auto e = nlohmann::json::parse(line);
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
      "prefs: LastLevelIndex=1",
      "log: OnStart",
      "state: Play",
      "analytics: start LevelStarted_0",
      "log: Load Level",
      "analytics: complete LevelCompleted_0",
      "prefs: playedLevelCount=1",
      "prefs: LastLevelIndex=2",
      "state: Win",
      "warning: KorvBaseManager: FailState ignored; this level attempt has already ended",
      "prefs: LastLevelIndex=2",
      "log: OnStart",
      "state: Play",
      "analytics: start LevelStarted_1",
      "log: Load Level",
  };
  EXPECT_EQ(events, expected);
}

TEST_F(Binary, AMalformedScriptStopsTheRunBeforeItStarts) {
  fs::path script = folder / "s.txt";
  std::ofstream(script) << "at 0.5 press 10 10\nat 1 fly away\n";
  std::string err;
  EXPECT_EQ(Run("--headless --frames 60 --prefs :memory: --script " + script.string(), err), 2);
  EXPECT_EQ(err, "sling: " + script.string() + ":2: unknown action 'fly' (press, move, release, click, call)\n");
}

TEST_F(Binary, CheckExitsNonZeroOnAnyError) {
  std::ofstream(folder / "good.json") << R"({"name": "A"})";
  std::ofstream(folder / "bad.json") << "{\"name\": \"A\",\n \"layer\": \"Nope\"}";
  std::string err;
  EXPECT_EQ(Run("check " + (folder / "good.json").string(), err), 0) << err;
  EXPECT_EQ(Run("check " + (folder / "good.json").string() + " " + (folder / "bad.json").string(), err), 1);
  EXPECT_EQ(err, (folder / "bad.json").string() + ":2: /A: layer: unknown layer 'Nope' (layers are named in layers.json)\n");
}

TEST_F(Binary, EveryBundledDataFileChecksClean) {
  std::string files;
  for (const auto& entry : fs::recursive_directory_iterator(BundledDataFolder()))
    if (entry.path().extension() == ".json" && entry.path().filename() != "layers.json")
      files += " " + entry.path().string();
  ASSERT_FALSE(files.empty());
  std::string err;
  EXPECT_EQ(Run("check" + files, err), 0) << err;
}

}  // namespace
