/*
 * Tests the application layer from two sides. In process, it feeds option lines and scripts to the
 * parsers, and steps an Engine by hand with a ScriptRunner, calling RunDue before Step in each
 * frame. From outside, the Binary fixture gives a test its own folder, writes scripts and data
 * there, runs the built program through a shell and judges it by exit status, standard error,
 * trace file or screenshot. The expected statuses are 0 for a good run, 1 for errors met in the
 * data or while running, and 2 for a script or data folder refused at the start. Tests that take a
 * picture skip when no display can be had.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <nlohmann/json.hpp>

#include "app/options.h"
#include "app/script.h"
#include "app/trace_file.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "tests/platform/screen_picture.h"
#include "tests/platform/virtual_display.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {


// The component the script tests call. Its operations differ in what they take, a bool or nothing,
// so that argument checks can be tested, and the misspelt 'Dor' and 'Opn' below lie close enough
// to its names to draw a suggestion.
class Door : public Component {
 public:
  std::vector<bool> opened;
  std::vector<int64_t> openedInFrame;
  void Open(bool fast) {
    opened.push_back(fast);
    // The frame number shows whether a call ran inside the engine's step for that frame or outside
    // it, which the order of opened alone could not tell.
    openedInFrame.push_back(engine().time().frameCount);
  }
  // Called by a script only where the scene holds no Door: the line parses, because the type and
  // operation are registered, and the failure comes when the action runs.
  void Close() { opened.clear(); }
};

}  // namespace

// ParseScript is given no engine, so it can resolve Door.Open and check its arguments only through
// this registration.
SLING_COMPONENT(Door) { type.Operation("Open", &Door::Open).Operation("Close", &Door::Close); }

namespace {

// Lets the tests write an argument list as plain literals in braces.
std::optional<app::Options> Parse(std::vector<std::string_view> args, std::string& error) {
  return app::ParseOptions(args, error);
}

// Accepted lines are checked field by field; refused ones must give the exact message, since that
// is all the user gets to see.
TEST(Options, TheCommandLineIsReadOrRefusedWithTheReason) {
  std::string error;
  auto o = Parse({"--headless", "--frames", "60", "--dt", "0.02", "--script", "s.txt", "--trace", "t.jsonl", "--prefs",
                  "p.db", "--seed", "7", "--level", "3", "--data", "mine"},
                 error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->frames, 60);
  EXPECT_FLOAT_EQ(o->dt, 0.02f);
  EXPECT_EQ(o->script, fs::path("s.txt"));
  EXPECT_EQ(o->seed, 7u);
  EXPECT_EQ(o->level, 3);
  EXPECT_EQ(o->data, fs::path("mine"));

  // Options may stand before the command; what follows 'check' is taken as the files.
  auto check = Parse({"--data", "mine", "check", "a.json", "b.json"}, error);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->command, app::Options::Command::Check);
  EXPECT_EQ(check->checkFiles.size(), 2u);
  // Help comes out as the command even after an ordinary option.
  EXPECT_EQ(Parse({"--frames", "1", "--help"}, error)->command, app::Options::Command::Help);
  // Without --window the size is 540 by 960, the portrait shape the screenshot tests below rely
  // on.
  auto shot = Parse({"--screenshot", "s.png", "--frames", "3"}, error);
  ASSERT_TRUE(shot) << error;
  EXPECT_FALSE(shot->headless);
  EXPECT_EQ(shot->screenshot, fs::path("s.png"));
  EXPECT_EQ(std::pair(shot->windowWidth, shot->windowHeight), std::pair(540, 960));
  auto wide = Parse({"--window", "1280x720"}, error);
  ASSERT_TRUE(wide) << error;
  EXPECT_EQ(std::pair(wide->windowWidth, wide->windowHeight), std::pair(1280, 720));

  // Each case is refused for one reason. The frame times nan and inf are there because both can be
  // read as numbers: nan makes every ordered comparison false, so a test for 'too small or too
  // large' alone would let it through.
  const std::pair<std::vector<std::string_view>, const char*> refused[] = {
      {{"--headless"}, "--headless needs --frames N (or --autoplay, which runs until the bot is done)"},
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
    // Cleared so that a message left by the case before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(Parse(args, error)) << message;
    EXPECT_EQ(error, message);
  }
}

// Each message has the form file:line: reason. The second case puts its fault after a comment
// line, which shows that comments still count towards the line number.
TEST(Script, MalformedLinesNameTheFileTheLineAndTheReason) {
  // Long enough to show that a message quotes only the start of bad input. The cut is at 160
  // bytes: in the last case 159 letters and a two-byte character would make 161, so the character
  // goes as a whole and 159 bytes remain.
  const std::string huge(1'000'000, 'x');
  const std::pair<std::string, std::string> cases[] = {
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
      {"at 1 " + huge, "s.txt:1: unknown action '" + huge.substr(0, 160) + "...' (press, move, release, click, call)"},
      {"at 1 call Door." + huge.substr(0, 159) + "\xC3\xA9" + huge,  // cut before a character, not inside it
       "s.txt:1: Door has no operation '" + huge.substr(0, 159) + "...'"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    // Only the start of the text goes into a failure message, because two cases hold a million
    // characters or more.
    EXPECT_FALSE(app::ParseScript(text, "s.txt", error)) << text.substr(0, 80);
    EXPECT_EQ(error, message);
  }
}

TEST(Script, AByteOrderMarkIsNoPartOfTheFirstLine) {
  std::string error;
  // The mark is a literal of its own because a hex escape takes in all hex digits after it: joined
  // up, the 'a' of 'at' would become part of the last escape.
  auto script = app::ParseScript(
      "\xEF\xBB\xBF"
      "at 0 press 1 2\n",
      "s.txt", error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->actions.size(), 1u);
}

TEST(Script, AFileThatCannotBeReadIsRefused) {
  // The folder is the harder case: on Linux a file stream can open one and fails only when it
  // reads, so a test of the open alone would miss it.
  for (const fs::path& file : {fs::path(::testing::TempDir()), fs::path("/no/such/script.txt")}) {
    std::string error;
    EXPECT_FALSE(app::LoadScript(file, error)) << file;
    EXPECT_EQ(error, file.string() + ": cannot be read");
  }
}

TEST(Script, ActionsRunInTimeOrderOnTheFrameThatReachesThem) {
  std::string error;
  // The lines are out of time order on purpose, and two share 0.05 s. The release and the call
  // both fall due in the same frame.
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
  // At this step frame 3 ends at 0.05 s and frame 6 at 0.10 s, the times of the two calls, so six
  // frames run the whole script.
  const float dt = 1.0f / 60;
  std::vector<std::pair<bool, bool>> pointer;  // went down, went up, per frame
  for (int frame = 1; frame <= 6; ++frame) {
    // Has to come before Step, so that what falls due by the end of this frame is seen by the step
    // of the same frame.
    runner.RunDue(dt);
    engine.Step(dt);
    pointer.emplace_back(engine.input().GetPointerDown(), engine.input().GetPointerUp());
    // Looked at in mid-run: the second call is not due before frame 6, so one entry here shows
    // that it was not run early.
    if (frame == 3) {
      EXPECT_EQ(door.opened, std::vector<bool>{true});
    }
  }
  EXPECT_EQ(pointer[0], std::make_pair(true, false));
  EXPECT_EQ(pointer[2], std::make_pair(false, true));  // frame 3 ends at 0.05 s
  // The release carries a position of its own, and it is that one, not the press's, that remains.
  EXPECT_EQ(engine.input().pointerPosition(), Vector2(30, 40));
  EXPECT_EQ(door.opened, (std::vector<bool>{true, false}));
  // Inside the frame that reaches their time, so the trace gives them its number.
  EXPECT_EQ(door.openedInFrame, (std::vector<int64_t>{3, 6}));
  EXPECT_TRUE(runner.finished());
  EXPECT_EQ(runner.failures(), 0);
}

// A canvas at half its reference size with a panel in the top right corner; Play sits in the
// panel, Quit beside it, Hidden in the panel switched off. Clicks are recorded by name.
class ScriptClicks : public ::testing::Test {
 protected:
  ScriptClicks() {
    engine.log().SetEcho(false);
    logging = engine.log().AddListener([this](LogLevel, std::string_view text) { logged.emplace_back(text); });
    // Half of the reference resolution set below, 1080 by 1920, so one canvas unit is half a
    // pixel.
    engine.input().screenSize = {540, 960};
    GameObject& ui = engine.scene().CreateObject("UI");
    ui.AddComponent<Canvas>().referenceResolution = {1080, 1920};
    GameObject& panel = engine.scene().CreateObject("Panel", &ui.transform());
    auto& box = panel.AddComponent<UiRect>();
    // Anchors and pivot are both the top right corner, so the panel's own corner lies at (1080 -
    // 100, 1920 - 100) = (980, 1820) and its 400 units reach left and down from there.
    box.SetAnchors({1, 1}, {1, 1});
    box.pivot = {1, 1};
    box.anchoredPosition = {-100, -100};
    box.sizeDelta = {400, 400};  // canvas units 580..980 by 1420..1820
    Button("Play", panel, {0, -50});
    Button("Quit", ui, {0, 0});
    Button("Hidden", panel, {0, 100}).SetActive(false);
    // An object that exists but has no UiRect, for the click that must be refused on that ground.
    engine.scene().CreateObject("World");
  }

  // Adds a 200 by 100 button whose centre is offset from the parent's centre, and returns it so
  // the caller can switch it off. The listener captures name by value because it outlives this
  // call.
  GameObject& Button(const std::string& name, GameObject& parent, Vector2 offset) {
    GameObject& o = engine.scene().CreateObject(name, &parent.transform());
    auto& rect = o.AddComponent<UiRect>();
    rect.anchoredPosition = offset;
    rect.sizeDelta = {200, 100};
    o.AddComponent<UiImage>();
    listening.push_back(o.AddComponent<UiButton>().onClick.AddListener([this, name] { clicks.push_back(name); }));
    return o;
  }

  // Each call makes a new runner, so script times count from 0 again and failures() covers this
  // script alone, while the engine and the recorded clicks carry on from the call before.
  void Run(std::string_view text, int frames) {
    std::string error;
    auto script = app::ParseScript(text, "s.txt", error);
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(script) << error;
    runner = std::make_unique<app::ScriptRunner>(engine, std::move(*script));
    for (int frame = 0; frame < frames; ++frame) {
      runner->RunDue(Engine::kHeadlessDeltaTime);
      engine.Step(Engine::kHeadlessDeltaTime);
    }
  }

  // Declared first and so destroyed last: the runner and the subscriptions below are gone before
  // the engine they were made with.
  Engine engine;
  std::unique_ptr<app::ScriptRunner> runner;
  std::vector<std::string> clicks;
  std::vector<std::string> logged;
  Subscription logging;
  std::vector<Subscription> listening;
};

TEST_F(ScriptClicks, AClickPressesAndReleasesAtTheElementsCentreOnScreen) {
  // One frame is enough, because a click presses and releases within the same frame; that is why
  // both flags are checked as set afterwards.
  Run("at 0 click /UI/Panel/Play", 1);
  EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
  // The panel's centre (780, 1620) less 50 units, at 0.5 px per unit.
  EXPECT_EQ(engine.input().pointerPosition(), Vector2(390, 785));
  EXPECT_TRUE(engine.input().GetPointerDown());
  EXPECT_TRUE(engine.input().GetPointerUp());

  // The scale is now 1080 / 1080 = 1, so Quit, at the centre of the canvas, is at pixel (540,
  // 960). A position worked out under the old size would miss it.
  engine.input().screenSize = {1080, 1920};  // the window grew: the layout follows
  Run("at 0 click /UI/Quit", 1);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play", "Quit"}));
  EXPECT_EQ(engine.input().pointerPosition(), Vector2(540, 960));
  EXPECT_EQ(runner->failures(), 0);
}

TEST_F(ScriptClicks, ActionsWithNothingToActOnAreReportedAndTheRunGoesOn) {
  // Five of the six lines fail, each for a different reason or length of name. The fifth is sound
  // and comes after four failures, so its click shows that the run went on. Three frames last 0.05
  // s, enough for the last line at 0.03 s.
  Run("at 0 click /UI/Panel/Nope\n"
      "at 0 click /UI/Panel/Hidden\n"
      "at 0 click /World\n"
      "at 0 call Door.Close\n"
      "at 0.02 click /UI/Panel/Play\n"
      "at 0.03 click /" +
          std::string(1'000'000, 'y') + "\n",
      3);
  // Both quotations are cut at 160 characters. The path keeps its slash and 159 letters; in the
  // action's text 'click ' takes 6 of the 160, which leaves 154 for the path.
  const std::string longPath = "/" + std::string(159, 'y') + "...";
  EXPECT_EQ(logged,
            (std::vector<std::string>{
                "s.txt:1: click /UI/Panel/Nope: no object at '/UI/Panel/Nope'",
                "s.txt:2: click /UI/Panel/Hidden: '/UI/Panel/Hidden' is not active",
                "s.txt:3: click /World: '/World' is not an interface element (it needs a UiRect under a Canvas)",
                "s.txt:4: call Door.Close: no active Door in the scene",
                "s.txt:6: click " + longPath.substr(0, 154) + "...: no object at '" + longPath + "'",
            }));
  EXPECT_EQ(runner->failures(), 5);
  EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
}

TEST(TraceFile, EventsBecomeOneJsonObjectALineWithFrameAndTime) {
  // Three float frame times of 1/60 s add up to a hair over 0.05.
  EXPECT_EQ(app::TraceLine({"prefs", {{"key", std::string("LastLevelIndex")}, {"value", int64_t{2}}}}, 3,
                           3.0 * static_cast<double>(1.0f / 60)),
            R"({"frame":3,"time":0.05,"kind":"prefs","key":"LastLevelIndex","value":2})");
  // Quotes and line breaks are escaped and the byte \xff, which is not valid UTF-8, becomes the
  // replacement character. Without that, a strange log text could break the rule of one parseable
  // object a line.
  EXPECT_EQ(app::TraceLine({"log", {{"text", std::string("say \"hi\"\n\xff")}}}, 0, 0),
            R"({"frame":0,"time":0.0,"kind":"log","text":"say \"hi\"\n�"})");
}

// The events of a trace file, a line each.
std::vector<nlohmann::json> TraceEvents(const fs::path& trace) {
  std::vector<nlohmann::json> events;
  std::ifstream in(trace);
  // The parser throws on a malformed line, so a damaged trace fails the test that reads it instead
  // of giving fewer events.
  for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
  return events;
}

class Binary : public ::testing::Test {
 protected:
  // The folder's name is set by the member's initialiser, which runs before this body.
  Binary() { fs::create_directories(folder); }
  ~Binary() override { fs::remove_all(folder); }

  // Runs sling in folder with arguments (after `env` arguments when given); the exit status,
  // with standard error in err.
  int Run(const std::string& args, std::string& err, const std::string& environment = "") {
    fs::path errFile = folder / "stderr.txt";
    // Changing into the folder first lets arguments name files there without a path and makes
    // relative output land there, as the examples of the README need. SLING_BINARY therefore has
    // to be valid from that folder too. Standard output is dropped.
    std::string command = "cd " + folder.string() + " && " + (environment.empty() ? "" : "env " + environment + " ") +
                          SLING_BINARY + " " + args + " 2>" + errFile.string() + " >/dev/null";
    int status = std::system(command.c_str());
    std::ifstream in(errFile);
    // Replaces what err held, so one string can serve several runs in a row.
    err.assign(std::istreambuf_iterator<char>(in), {});
    // The -1 for a shell that did not exit normally matches none of the statuses the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Writes a script into the folder; its path.
  fs::path Script(const std::string& text, const std::string& name = "s.txt") {
    fs::path file = folder / name;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program is run. A second script of the same name replaces the first.
    std::ofstream(file) << text;
    return file;
  }

  // Plays a script headless on fresh preferences; the events it traced.
  std::vector<nlohmann::json> Play(const std::string& script, int frames) {
    fs::path trace = folder / "t.jsonl";
    std::string err;
    // An EXPECT, because an ASSERT returns without a value and cannot stand in a function that has
    // to return one.
    EXPECT_EQ(Run("--headless --frames " + std::to_string(frames) + " --prefs :memory: --script " +
                      Script(script).string() + " --trace " + trace.string(),
                  err),
              0)
        << err;
    return TraceEvents(trace);
  }

  // The process number and the test's name together keep tests that run side by side, or the same
  // test in two processes, out of each other's files.
  fs::path folder = fs::path(::testing::TempDir()) / ("sling_app_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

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
    // With exceptions off, a bad line gives a discarded value that is not an object, so the next
    // check fails and prints the line itself.
    auto event = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(event.is_object()) << line;
    EXPECT_TRUE(event["frame"].is_number_integer()) << line;
    EXPECT_TRUE(event["time"].is_number()) << line;
    EXPECT_TRUE(event["kind"].is_string()) << line;
  }
  // Without this an empty trace would pass, since the loop would have checked nothing.
  EXPECT_GE(lines, 1);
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
  // Both runs write to the same file name, so each trace is read into memory before the next run
  // replaces it.
  std::string traces[2];
  for (std::string& trace : traces) {
    std::string err;
    fs::path file = folder / "t.jsonl";
    ASSERT_EQ(Run("--headless --frames 600 --seed 7 --prefs :memory: --script " + script.string() + " --trace " +
                      file.string(),
                  err),
              0)
        << err;
    // Read as bytes, since the claim is equality byte for byte and not merely of the parsed
    // events.
    std::ifstream in(file, std::ios::binary);
    trace.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Guards the comparison after it: two runs in which the level never started could also be equal.
  EXPECT_NE(traces[0].find(R"("name":"LevelStarted_0")"), std::string::npos) << traces[0];
  EXPECT_EQ(traces[0], traces[1]);
}

// The real start-up from the bundled main scene, a level played from the menu, won, a stray
// failure after the win, and the next level.
TEST_F(Binary, StartsInTheMenuAndPlaysTheLevelsOfTheBundledData) {
  // The failure comes 0.1 s after the win, while the won attempt is still the current one, and
  // must change nothing but the log. The 120 frames last 2 s, which leaves half a second after the
  // last call.
  const std::vector<nlohmann::json> traced = Play(
      "at 0.5 call KorvBaseManager.GetLastLevel false\n"
      "at 1.0 call KorvBaseManager.WinState\n"
      "at 1.1 call KorvBaseManager.FailState\n"
      "at 1.5 call KorvBaseManager.GetLastLevel false\n",
      120);

  // "kind: what" of the game flow's kinds; the level floors' navigation warnings left out.
  std::vector<std::string> events;
  // Reduces each event to one comparable string. Kinds not named here are skipped, so the exact
  // list below depends on the game flow and not, say, on which panels or sounds a run traces.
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
  // Two ways of counting meet here: LastLevelIndex counts levels from 1, the analytics names from
  // 0, so preference 1 goes with LevelStarted_0. The win stores 2 before the state becomes Win,
  // and the next request for the last level therefore starts LevelStarted_1.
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
  // Finds each quoted text that begins with 'at '. The search goes on from the closing quote, so
  // that quote is not taken for the start of another action.
  for (size_t open = help.find("\"at "); open != std::string::npos; open = help.find("\"at ", open + 1)) {
    size_t close = help.find('"', open + 1);
    ASSERT_NE(close, std::string::npos);
    helpScript << help.substr(open + 1, close - open - 1) << "\n";
    ++actions;
    open = close;
  }
  // Closed here so that the whole script is on disk before the first command reads it.
  helpScript.close();
  // Fails if the help's quoting changes and the search no longer finds the actions.
  EXPECT_GE(actions, 5);
  std::vector<std::string> commands = {
      "--headless --frames 300 --prefs :memory: --script help.txt --trace trace.jsonl"};

  // The README's code blocks: a script block opens with "# <file name>", commands run the binary.
  std::ifstream readme(BundledDataFolder().parent_path() / "README.md");
  ASSERT_TRUE(readme) << "no README.md beside " << BundledDataFolder();
  // The commands as the README prints them; this prefix is cut off and Run puts the tested binary
  // in its place.
  const std::string binary = "build/release/app/sling ";
  std::ofstream block;
  bool inBlock = false;
  // Each fence flips inBlock and closes the script being written, so a script ends with its block.
  // The order of the branches matters: once a file is open, a line goes into it even if it looks
  // like a comment or a command.
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("```")) {
      inBlock = !inBlock;
      block.close();
    } else if (inBlock && !block.is_open() && line.starts_with("# ") && line.ends_with(".txt")) {
      // Saved under the name the README gives it, in the folder Run changes to, so the README's
      // commands find it unaltered.
      block.open(folder / line.substr(2));
    } else if (inBlock && block.is_open()) {
      block << line << "\n";
    } else if (inBlock && line.starts_with(binary)) {
      commands.push_back(line.substr(binary.size()));
    }
  }
  // One command comes from the help, so two means that at least one was found in the README.
  ASSERT_GE(commands.size(), 2u);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    // Removed so that a command which writes no trace cannot pass on the one before it. Each
    // example is thus bound to write trace.jsonl, to begin in Main and to reach Play.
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
  // Script times run on through the pause but traced times do not. The failure at 3.0 is due to
  // show its panel after 2 s of game time: 0.5 s pass before the pause and 1.5 s after it, so the
  // panel appears at game time 5.0, which is 6.5 s into the script. The 420 frames last 7 s.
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
      {"panel", "gameplay", 3.5}, {"state", "Fail", 3.5},   // back where it was
      {"panel", "fail", 5.0},                               // 2 s of game time
  };
  // Has to stop the test on a mismatch, because the loop indexes expected by the size of shown.
  ASSERT_EQ(shown.size(), std::size(expected));
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].kind + " " + shown[i].value, expected[i].kind + " " + expected[i].value) << i;
    // The tolerance is a little over one frame of 1/60 s, about 0.0167.
    EXPECT_NEAR(shown[i].time, expected[i].time, 0.02) << shown[i].kind << " " << shown[i].value;
  }
}

TEST_F(Binary, ADesignersBrokenLevelMetDuringTheRunFailsIt) {
  fs::create_directories(folder / "mine" / "Levels");
  // A single fault in a level of the designer's own, which takes the place of the bundled one of
  // that name.
  std::ofstream(folder / "mine" / "Levels" / "Level_1.json") << "{\"name\": \"Level_1\", \"layer\": \"Nope\"}";
  fs::path script = Script("at 0.1 call KorvBaseManager.GetLastLevel false\n");
  std::string err;
  // The start-up itself succeeds, as the level is read only when the script asks for it at 0.1 s.
  // The status is therefore 1, from the run, and not the 2 of input refused at the start.
  EXPECT_EQ(Run("--headless --frames 10 --prefs :memory: --data " + (folder / "mine").string() + " --script " +
                    script.string(),
                err),
            1);
  EXPECT_NE(err.find("error: " + (folder / "mine" / "Levels" / "Level_1.json").string() +
                     ":1: /Level_1: layer: unknown layer 'Nope'"),
            std::string::npos)
      << err;
}

// A designer's level, whole or with one part broken: what a run refuses, check refuses first.
constexpr std::string_view kDesignedLevel = R"({
  "name": "Level_1",
  "components": [{"type": "LevelManager", "fpsStartpos": "Start", "stations": [{"pointFps": "Point", "insects": ["Insect"], "fpsCameraOffsetData": "CameraOffsetDatas/station", "fpsCoverTypeData": "CoverTypeDatas/Ready"}]}],
  "children": [
    {"name": "Start", "position": [0, 0, -1]}, {"name": "Point"}, {"name": "Insect", "active": false, "components": [{"type": "Insect", "health": 1, "hac": ".", "agent": ".", "deadRat": "Templates/DeadRat", "insectMovement": {"idleAnimations": [{"clip": "anim/RatIdleSniff"}], "walkAnimation": {"clip": "anim/RatWalk"}}}, {"type": "NavAgent"}, {"type": "AgentLinkMover"}, {"type": "AnimationPlayer"}, {"type": "Rigidbody", "isKinematic": true}], "children": [{"name": "Head", "layer": "Head", "components": [{"type": "SphereCollider"}]}]},
    {"name": "Walkway", "position": [0, -0.1, 0], "components": [{"type": "NavSurface", "agentTypeID": 1}, {"type": "BoxCollider", "size": [4, 0.2, 4]}]},
    {"name": "Rock", "components": [{"type": "MeshCollider", "mesh": "asset:Meshes/Rock"}]}
  ]
})";
constexpr std::string_view kRock = R"({"type": "CollisionMesh", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]],
  "triangles": [0, 1, 2]})";

TEST_F(Binary, WhatARunRefusesCheckRefusesFirst) {
  struct Case {
    const char* what;
    std::string from, to;  // replaced in the level or the rock
    std::string error;
  };
  const std::string level = (folder / "mine/Levels/Level_1.json").string();
  const std::string rock = (folder / "mine/Meshes/Rock.json").string();
  // Each case changes one passage and names the message due for it. The passage has to match the
  // text above to the letter, spaces included.
  const Case cases[] = {
      {"no LevelManager",
       R"("LevelManager", "fpsStartpos": "Start", "stations": [{"pointFps": "Point", "insects": ["Insect"], )"
       R"("fpsCameraOffsetData": "CameraOffsetDatas/station", "fpsCoverTypeData": "CoverTypeDatas/Ready"}])",
       R"("AgentJump")", level + ":1: /Level_1: a level template needs a LevelManager on its root"},
      {"no station",
       R"([{"pointFps": "Point", "insects": ["Insect"], "fpsCameraOffsetData": "CameraOffsetDatas/station", )"
       R"("fpsCoverTypeData": "CoverTypeDatas/Ready"}])",
       "[]", level + ":3: /Level_1: components.LevelManager.stations: a level needs at least one station"},
      {"a station without its point", R"("pointFps": "Point", )", "",
       level + ":3: /Level_1: components.LevelManager.stations[0].pointFps: a station needs the point the character "
               "stands at"},
      {"no start point", R"("fpsStartpos": "Start",)", "",
       level + ":3: /Level_1: components.LevelManager.fpsStartpos: a level needs the character's start point"},
      {"a triangle past the vertices", "[0, 1, 2]", "[0, 1, 3]",
       rock + ":2: triangles: index 3 at [2] is outside the 3 vertices"},
      {"a negative index", "[0, 1, 2]", "[0, -1, 2]",
       rock + ":2: triangles: index -1 at [1] is outside the 3 vertices"},
      {"not triples", "[0, 1, 2]", "[0, 1, 2, 0]",
       rock + ":2: triangles: holds 4 indices, which is not a whole number of triangles"},
  };
  fs::create_directories(folder / "mine/Levels");
  fs::create_directories(folder / "mine/Meshes");
  fs::path script = Script("at 0.1 call KorvBaseManager.GetLastLevel false\n");
  // Ten frames are enough: the script asks for the level at 0.1 s, in the sixth.
  const std::string run = "--headless --frames 10 --prefs :memory: --data " + (folder / "mine").string() +
                          " --script " + script.string();
  const std::string check = "--data " + (folder / "mine").string() + " check " + level;
  // Writes text with the first occurrence of from replaced. An empty from leaves it whole; so does
  // one that is not found, and the case then fails because check returns 0.
  auto write = [](const std::string& file, std::string text, const std::string& from, const std::string& to) {
    if (size_t at = text.find(from); !from.empty() && at != std::string::npos) text.replace(at, from.size(), to);
    std::ofstream(file) << text;
  };
  std::string err;
  write(level, std::string(kDesignedLevel), "", "");
  write(rock, std::string(kRock), "", "");
  // The whole level has to pass first, otherwise an error below could not be put down to the one
  // change made.
  EXPECT_EQ(Run(check, err), 0) << err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The path at the start of the expected message tells which of the two files is to be broken.
    // The other is written whole again, which also undoes the case before.
    bool inRock = std::string(c.error).starts_with(rock);
    write(level, std::string(kDesignedLevel), inRock ? "" : c.from, c.to);
    write(rock, std::string(kRock), inRock ? c.from : "", c.to);
    EXPECT_EQ(Run(check, err), 1);
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    // The run has to give the same message as check, so a designer who checks first meets nothing
    // new in the game.
    EXPECT_EQ(Run(run, err), 1);
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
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
  // A driver name that SDL does not have, so opening the sound output fails as it would on a
  // machine without a card.
  const std::string noSoundCard = "SDL_AUDIODRIVER=no-such-output";
  const fs::path prefs = folder / "p.db";
  const fs::path trace = folder / "t.jsonl";
  // Counts the events of the last trace by kind and adds its warnings and errors to problems,
  // which gathers them over all runs. A write to either switch is counted a second time under a
  // key of its own, which no kind's name is expected to share.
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
  // One write for each switch: the clicks reached their buttons and something was stored for the
  // next run to find.
  EXPECT_EQ(kinds(problems)["switch written"], 2);

  struct Case {
    std::string prefs;
    bool switchedOff;
  };
  // The run on fresh preferences is the control: it shows that the same script does make sounds
  // and pulses, so their absence in the other run is owed to the switches. The 330 frames last 5.5
  // s, past the release at 4.6 s.
  for (const Case& c : {Case{prefs.string(), true}, Case{":memory:", false}}) {
    SCOPED_TRACE(c.prefs);
    ASSERT_EQ(Run("--headless --frames 330 --prefs " + c.prefs + " --script shot.txt --trace " + trace.string(), err,
                  noSoundCard),
              0)
        << err;
    std::map<std::string, int> count = kinds(problems);
    // Two truths are compared: no sounds with the switch off, at least one without. A kind missing
    // from the map reads as 0.
    EXPECT_EQ(count["sound"] == 0, c.switchedOff) << count["sound"] << " sounds";
    EXPECT_EQ(count["haptic"] == 0, c.switchedOff) << count["haptic"] << " pulses";
    // Reading the switches at start-up must not store them again.
    EXPECT_EQ(count["switch written"], 0);
  }
  EXPECT_EQ(problems, std::vector<std::string>{});
}

TEST_F(Binary, AMalformedScriptStopsTheRunBeforeItStarts) {
  fs::path script = Script("at 0.5 press 10 10\nat 1 fly away\n");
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
  // Equality shows that the good file, checked in the same call, adds no output.
  EXPECT_EQ(err,
            (folder / "bad.json").string() + ":2: /A: layer: unknown layer 'Nope' (layers are named in layers.json)\n");
  // A data folder that does not exist is a fault of the command line and not of a file, hence 2
  // and not 1.
  EXPECT_EQ(Run("--data " + (folder / "none").string() + " check " + (folder / "good.json").string(), err), 2);
  EXPECT_EQ(err, "sling: --data: '" + (folder / "none").string() + "' is not a folder\n");
}

TEST_F(Binary, AHitOnThePlayerFlashesTheScreenAsItsRuleSays) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  // Frame 64 of a level started from the menu, with and without a hit in frame 60.
  auto draw = [&](const std::string& name, bool hit) {
    fs::path script = Script(std::string("at 0.3 click /UI/StartPanel/Play\n") +
                                 (hit ? "at 1.0 call DamageManager.Damage 1\n" : ""),
                             name + ".txt");
    fs::path png = folder / (name + ".png");
    std::string err;
    EXPECT_EQ(Run("--screenshot " + png.string() + " --frames 64 --prefs :memory: --script " + script.string(), err), 0)
        << err;
    return test::LoadPicture(png.string());
  };
  // The two runs differ only in the call at 1.0 s, so what differs between the pictures comes from
  // the hit.
  test::Picture calm = draw("calm", false), hit = draw("hit", true);
  ASSERT_FALSE(calm.rgb.empty() || hit.rgb.empty());
  // The overlay's alpha after the five frame steps from the hit on: it rises at power x twice the
  // rise time left, which starts at 0.5 and runs down at power per second (power 2 in the scene).
  float alpha = 0, timer = 0.5f, step = 1.0f / 60 * 2;
  for (int frame = 60; frame <= 64; ++frame) {
    // With a step of 1/30 the timer goes 0.5, 0.467, 0.433, 0.4, 0.367, and the alpha gains
    // 0.0333, 0.0311, 0.0289, 0.0267 and 0.0244, in sum 0.144. The falling branch is not reached
    // within these five frames.
    alpha += timer > 0 ? step * 2 * timer : -step;
    timer -= step;
  }
  // Pins the sum itself, so that a slip in the loop is not mistaken for a fault in the picture.
  ASSERT_NEAR(alpha, 0.144f, 0.001f);
  // Over the sky, where nothing else differs: hit = calm + (overlay - calm) x alpha, in blue,
  // where the red overlay and the sky differ most.
  const float overlayBlue = 0.05f;
  for (Vector2 at : {Vector2{270, 700}, Vector2{450, 650}, Vector2{120, 600}}) {
    float sky = calm.At(at).b;
    // Confirms that the point shows sky, and keeps the divisor of the next line well away from
    // zero.
    ASSERT_GT(sky - overlayBlue, 0.3f) << "not sky at " << at.x << "," << at.y;
    // Solves the blend for alpha. With a sky blue of 0.85, for example, a hit would read 0.85 -
    // 0.8 x 0.144 = 0.735, and (0.735 - 0.85) / (0.05 - 0.85) gives 0.144 back.
    EXPECT_NEAR((hit.At(at).b - sky) / (overlayBlue - sky), alpha, 0.015f) << at.x << "," << at.y;
  }
}

TEST_F(Binary, AScreenshotShowsTheMainSceneDrawnInAWindow) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  fs::path png = folder / "shot.png";
  std::string err;
  ASSERT_EQ(Run("--screenshot " + png.string() + " --frames 3 --prefs :memory:", err), 0) << err;
  test::Picture picture = test::LoadPicture(png.string());
  ASSERT_FALSE(picture.rgb.empty()) << "no picture at " << png;
  EXPECT_LT(picture.width, picture.height);  // portrait
  // Sky at the top, the lit ground below the horizon: a frame that was drawn, not one colour.
  float middle = picture.width / 2.0f;
  // Heights are measured from the bottom of the picture, so 0.9 is near the top. Two different
  // colours rule out a frame that was merely cleared, and a ground that is not black rules out one
  // never drawn.
  Color sky = picture.At(Vector2{middle, picture.height * 0.9f});
  Color ground = picture.At(Vector2{middle, picture.height * 0.1f});
  EXPECT_NE(sky, ground);
  EXPECT_NE(ground, Color(0, 0, 0));
}

// At the first station of level 1, aiming: the hands and the sling's red band in view below the
// crosshair, over the station's floor.
TEST_F(Binary, TheAimingPoseShowsTheHandsAndTheSlingAtTheStation) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  fs::path script = Script("at 0.1 call KorvBaseManager.GetLastLevel false\n");
  fs::path png = folder / "aim.png";
  std::string err;
  // The level is asked for at 0.1 s, so 200 frames, or 3.3 s, leave time to reach the station and
  // raise the hands.
  ASSERT_EQ(Run("--screenshot " + png.string() + " --frames 200 --prefs :memory: --script " + script.string(), err), 0)
      << err;
  test::Picture picture = test::LoadPicture(png.string());
  ASSERT_FALSE(picture.rgb.empty()) << "no picture at " << png;
  // Pixels are sorted by rough colour ranges, as exact colours would tie the test to the lighting.
  // The ranges may overlap, so the counts need not add up to lowerHalf.
  int skin = 0, band = 0, floor = 0, lowerHalf = 0;
  for (int y = 0; y < picture.height / 2; ++y)
    for (int x = 0; x < picture.width; ++x, ++lowerHalf) {
      Color c = picture.At(Vector2{static_cast<float>(x), static_cast<float>(y)});
      skin += c.r > 0.78f && c.g > 0.5f && c.g < 0.85f && c.b > 0.35f && c.b < 0.7f;
      band += c.r > 0.5f && c.g < 0.3f && c.b < 0.3f;
      floor += std::abs(c.r - c.g) < 0.15f && c.r > 0.4f && c.r < 0.8f && c.b < c.g;
    }
  // The floors are set low. In a 540 by 960 window the lower half has 259200 pixels, so the hands
  // need more than 5184, the band more than 129 and the floor more than 64800.
  EXPECT_GT(skin, lowerHalf / 50) << "no hands";
  EXPECT_GT(band, lowerHalf / 2000) << "no sling";
  EXPECT_GT(floor, lowerHalf / 4) << "no station floor";
}

TEST_F(Binary, AScriptActsOnAWindowedRunToo) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  // The object exists but cannot be clicked, so the complaint proves that the windowed run carried
  // out the script, and the failed action turns its status to 1.
  fs::path script = Script("at 0.02 click /World/Ground\n");
  std::string err;
  EXPECT_EQ(Run("--frames 3 --prefs :memory: --script " + script.string(), err), 1);
  EXPECT_NE(err.find(script.string() + ":1: click /World/Ground: '/World/Ground' is not an interface element"),
            std::string::npos)
      << err;
}

TEST_F(Binary, AWindowWithNoDisplayToShowItOnIsRefusedWithThatReasonFirst) {
  std::string err;
  // XDG_RUNTIME_DIR goes as well, because a Wayland client can find its default socket there even
  // without WAYLAND_DISPLAY.
  EXPECT_EQ(Run("--prefs :memory:", err, "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR"), 1);
  // Tested at the very start of the output, so that the reason is not buried under other messages.
  EXPECT_TRUE(
      err.starts_with("error: window: no display to show the window on (neither DISPLAY nor "
                      "WAYLAND_DISPLAY is set; to draw without one, try xvfb-run)\n"))
      << err;
  // Here a display is named but nothing is expected to answer at it, which must read differently
  // from no display at all. The text in the brackets is left open.
  EXPECT_EQ(Run("--prefs :memory:", err, "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:4242"), 1);
  EXPECT_NE(err.find("error: window: cannot reach the display ':4242' that DISPLAY names ("), std::string::npos) << err;
}

TEST_F(Binary, EveryExampleInTheDataFormatChecksClean) {
  std::ifstream doc(SLING_DATA_FORMAT_DOC);
  ASSERT_TRUE(doc) << SLING_DATA_FORMAT_DOC;
  std::string files, example;
  bool inExample = false;
  int count = 0;
  // Only a line that is exactly ```json opens an example and only a bare ``` closes it, so blocks
  // of other languages are passed over. Each example becomes a file of its own, numbered in the
  // order of the document.
  for (std::string line; std::getline(doc, line);) {
    if (!inExample) {
      inExample = line == "```json";
      continue;
    }
    if (line != "```") {
      example += line + "\n";
      continue;
    }
    fs::path file = folder / ("example_" + std::to_string(++count) + ".json");
    std::ofstream(file) << example;
    files += " " + file.string();
    example.clear();
    inExample = false;
  }
  // Without a least number the test would pass with nothing checked if the document's fences
  // changed.
  ASSERT_GE(count, 6);
  std::string err;
  EXPECT_EQ(Run("check" + files, err), 0) << err;
}

// The committed reference is what the registrations say: the binary rewrites a copy of the
// document, and a difference names its first line.
TEST_F(Binary, TheDataFormatsReferenceIsTheOneTheRegistrationsWrite) {
  const fs::path copy = folder / "data-format.md";
  // The command rewrites the document it is given, so it gets a copy and the committed one stays
  // as it is.
  fs::copy_file(SLING_DATA_FORMAT_DOC, copy);
  std::string err;
  ASSERT_EQ(Run("docs " + copy.string(), err), 0) << err;
  auto text = [](const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string committed = text(SLING_DATA_FORMAT_DOC), written = text(copy);
  // This form of mismatch stops at the end of the shorter text, so it also holds when one is
  // merely the beginning of the other. The line breaks before that point, plus one, give the line
  // number in the message.
  const auto differs = std::mismatch(committed.begin(), committed.end(), written.begin(), written.end()).first;
  // Compared as a bool so that a failure prints the line to look at and not both documents in
  // full.
  EXPECT_TRUE(committed == written) << "docs/data-format.md differs from what the registered fields and operations "
                                       "say, from line "
                                    << 1 + std::count(committed.begin(), differs, '\n')
                                    << "; run `make docs` and commit the result";
}

TEST_F(Binary, EveryBundledDataFileChecksClean) {
  std::string files;
  // The file of layer names is left out, as it is a table the others refer to and not an object to
  // check.
  for (const auto& entry : fs::recursive_directory_iterator(BundledDataFolder()))
    if (entry.path().extension() == ".json" && entry.path().filename() != "layers.json")
      files += " " + entry.path().string();
  ASSERT_FALSE(files.empty());
  std::string err;
  EXPECT_EQ(Run("check" + files, err), 0) << err;
}

}  // namespace

// The bot plays every shipped level through the pointer alone, as a player would, and wins
// each, with nothing warned or failed on the way.
TEST_F(Binary, TheBotWinsEveryShippedLevel) {
  // Levels are counted from 1 up to the first missing number, so a level file beyond a gap would
  // not be played.
  int levels = 0;
  while (fs::exists(BundledDataFolder() / "Levels" / ("Level_" + std::to_string(levels + 1) + ".json"))) ++levels;
  ASSERT_GE(levels, 1);
  std::string err;
  fs::path trace = folder / "t.jsonl";
  // Needs no --frames: a headless run with --autoplay lasts until the bot is done.
  EXPECT_EQ(Run("--headless --autoplay --levels 1-" + std::to_string(levels) + " --prefs :memory: --trace " +
                    trace.string(),
                err),
            0)
      << err;
  std::ifstream in(trace);
  std::vector<int> won;
  for (std::string line; std::getline(in, line);) {
    auto event = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    EXPECT_NE(event["kind"], "warning") << line;
    EXPECT_NE(event["kind"], "error") << line;
    if (event["kind"] == "autoplay" && event["won"] == true) won.push_back(event["level"]);
  }
  std::vector<int> all(levels);
  std::iota(all.begin(), all.end(), 1);
  // Compared as a list in playing order, so a level lost, won twice or played out of turn fails
  // the test just as a missing one does.
  EXPECT_EQ(won, all);
}
