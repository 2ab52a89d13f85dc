// Scripts: lines parsed or refused with file, line and reason; actions carried out on the
// frame that reaches their time; clicks on interface elements where the screen shows them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/script.h"
#include "platform/engine.h"
#include "platform/trace.h"
#include "platform/ui.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A component for the scripts to act on. Each frame adds one to swing and sets x to the same
// number, so for a door made before the first step a watch on either field reads back the frame
// number. Open keeps its argument and the frame it was called in, which shows both the order and
// the timing of calls.
class Door : public Component {
 public:
  int swing = 0;  // frames it has swung for
  std::vector<bool> opened;
  std::vector<int64_t> openedInFrame;
  void Open(bool fast) {
    opened.push_back(fast);
    // Read during the call itself, so it tells whether the action ran inside the frame that
    // reached its time or before that frame had begun.
    openedInFrame.push_back(engine().time().frameCount);
  }
  void Close() { opened.clear(); }
  void OnFrame() override {
    ++swing;
    transform().SetLocalPosition({static_cast<float>(swing), 0, 0});
  }
};

}  // namespace

// Scripts find the type, its field and its operations by these names. The misspelt cases below
// depend on them: Dor, Opn and swong are each answered with the nearest name registered here.
SLING_COMPONENT(Door) {
  // The meaning given here repeats the one beside the member, so change both together.
  type.Field("swing", &Door::swing, {.meaning = "frames it has swung for"})
      .Operation("Open", &Door::Open)
      .Operation("Close", &Door::Close);
}

namespace {

TEST(Script, MalformedLinesNameTheFileTheLineAndTheReason) {
  // Long enough to show that a message quotes only the start of what it found. The limit is 160
  // bytes, followed by three dots. In the last case the two-byte character starts at byte 160, so
  // a cut at the limit would split it; the cut falls back to 159 bytes and the message stays valid
  // UTF-8.
  const std::string huge(1'000'000, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {"press 1 2", "s.txt:1: expected 'at SECONDS ACTION ...', found 'press'"},
      {"# fine\nat x press 1 2", "s.txt:2: expected a time in seconds (0 or more) after 'at', found 'x'"},
      {"at -1 release", "s.txt:1: expected a time in seconds (0 or more) after 'at', found '-1'"},
      {"at 1", "s.txt:1: expected an action after the time (press, move, release, click, call, watch, screen, level)"},
      {"at 1 jump", "s.txt:1: unknown action 'jump' (press, move, release, click, call, watch, screen, level)"},
      {"at 1 press 10", "s.txt:1: press needs x and y in pixels"},
      {"at 1 move 10 y", "s.txt:1: move needs x and y in pixels"},
      {"at 1 release 5", "s.txt:1: release needs x and y in pixels, or nothing"},
      {"at 1 press 1e300 2",
       "s.txt:1: '1e300' is outside the range of the game's numbers (3.4e38 at most, either side of 0)"},
      {"\nat 1 move 5 -1e400",
       "s.txt:2: '-1e400' is outside the range of the game's numbers (3.4e38 at most, either side of 0)"},
      {"at 1 call Door.Open 4e38",
       "s.txt:1: '4e38' is outside the range of the game's numbers (3.4e38 at most, either side of 0)"},
      {"at 1 click Play", "s.txt:1: click needs the object path of one interface element, like /UI/StartPanel/Play"},
      {"at 1 call Door", "s.txt:1: call needs Type.Operation, found 'Door'"},
      {"at 1 call Dor.Open true", "s.txt:1: unknown component type 'Dor' (did you mean 'Door'?)"},
      {"at 1 call Door.Opn true", "s.txt:1: Door has no operation 'Opn' (did you mean 'Open'?)"},
      {"at 1 call Door.Open 3", "s.txt:1: Door.Open takes no such arguments (number)"},
      {"at 1 call Door.Open \"fast", "s.txt:1: a quoted argument is not closed"},
      {"at 1 watch position",
       "s.txt:1: watch needs an object path and a field, like /Player position or /Path Type.field"},
      {"at 1 watch /Door",
       "s.txt:1: watch needs an object path and a field, like /Player position or /Path Type.field"},
      {"at 1 watch /Door postion",
       "s.txt:1: an object has no field 'postion' (position, rotation, localPosition, localRotation, localScale, "
       "active); a component's is Type.field"},
      {"at 1 watch /Door Dor.swing", "s.txt:1: unknown component type 'Dor' (did you mean 'Door'?)"},
      {"at 1 watch /Door Door.swong", "s.txt:1: Door has no field 'swong' (did you mean 'swing'?)"},
      {"at 1 watch /Door Door.swing every 0 frames",
       "s.txt:1: expected 'every N frames' with N a whole number, 1 or more"},
      {"at 1 watch /Door Door.swing every 2", "s.txt:1: expected 'every N frames' with N a whole number, 1 or more"},
      {"at 1 watch /Door Door.swing until 0.5",
       "s.txt:1: expected 'until SECONDS', a time no earlier than the watch's own"},
      {"at 1 watch /Door Door.swing often",
       "s.txt:1: after the field, expected 'every N frames' or 'until SECONDS', found 'often'"},
      {"at 1 screen 540", "s.txt:1: screen needs a width and a height in pixels, 1 or more"},
      {"at 1 screen 540 0", "s.txt:1: screen needs a width and a height in pixels, 1 or more"},
      {"at 1 level two", "s.txt:1: level needs a level number, 1 or more"},
      {"at 1 press 1 2 finger", "s.txt:1: press needs x and y in pixels"},
      {"seed -1", "s.txt:1: seed takes a whole number from 0 to 4294967295, found '-1'"},
      {"seed 1 2", "s.txt:1: seed takes one number"},
      {"level 0", "s.txt:1: level takes a level number, 1 or more, found '0'"},
      {"station first", "s.txt:1: station takes a station's number, 0 or more, found 'first'"},
      {"frame-times 0.016 0.5", "s.txt:1: frame-times takes frame times in seconds, from 0 to 0.333, found '0.5'"},
      {"at 1 " + huge, "s.txt:1: unknown action '" + huge.substr(0, 160) +
                           "...' (press, move, release, click, call, watch, screen, level)"},
      {"at 1 call Door." + huge.substr(0, 159) + "\xC3\xA9" + huge,  // cut before a character, not inside it
       "s.txt:1: Door has no operation '" + huge.substr(0, 159) + "...'"},
  };
  for (const auto& [text, message] : cases) {
    // Fresh for each case, so no message is left over from the one before.
    std::string error;
    // Only the first 80 characters are printed on failure, since two of the texts run to a million
    // characters or more.
    EXPECT_FALSE(app::ParseScript(text, "s.txt", error)) << text.substr(0, 80);
    EXPECT_EQ(error, message);
  }
}

TEST(Script, AByteOrderMarkIsNoPartOfTheFirstLine) {
  std::string error;
  // The mark is a literal of its own because a hex escape takes in every hex digit that follows.
  // Joined to the next literal, the a of "at" would be read as part of the last escape.
  auto script = app::ParseScript(
      "\xEF\xBB\xBF"
      "at 0 press 1 2\n",
      "s.txt", error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->actions.size(), 1u);
}

TEST(Script, AFileThatCannotBeReadIsRefused) {
  // A folder as well as a missing file: on some systems a folder can be opened like a file and
  // fails only when it is read. Neither message has a line number, as no line was reached.
  for (const fs::path& file : {fs::path(::testing::TempDir()), fs::path("/no/such/script.txt")}) {
    std::string error;
    EXPECT_FALSE(app::LoadScript(file, error)) << file;
    EXPECT_EQ(error, file.string() + ": cannot be read");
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
  // The runner takes the script over, so script must not be used after this line.
  app::ScriptRunner runner(engine, std::move(*script));
  const float dt = 1.0f / 60;
  std::vector<std::pair<bool, bool>> pointer;  // went down, went up, per frame
  for (int frame = 1; frame <= 6; ++frame) {
    // RunDue comes before Step and gets the same frame time, so the actions this frame reaches are
    // in place when the engine runs it. The other way round they would show a frame late.
    runner.RunDue(dt);
    engine.Step(dt);
    pointer.emplace_back(engine.input().GetPointerDown(), engine.input().GetPointerUp());
    // Looked at half way, to show that the second call, due at 0.10 s, has not run early.
    if (frame == 3) {
      EXPECT_EQ(door.opened, std::vector<bool>{true});
    }
  }
  // Index 0 is frame 1. Time 0 is already reached in it, so the press is not put off to a later
  // frame.
  EXPECT_EQ(pointer[0], std::make_pair(true, false));
  EXPECT_EQ(pointer[2], std::make_pair(false, true));  // frame 3 ends at 0.05 s
  // A release that gives a position moves the pointer there too; the press had left it at (10,
  // 20).
  EXPECT_EQ(engine.input().pointerPosition(), Vector2(30, 40));
  EXPECT_EQ(door.opened, (std::vector<bool>{true, false}));
  // Inside the frame that reaches their time, so the trace gives them its number.
  EXPECT_EQ(door.openedInFrame, (std::vector<int64_t>{3, 6}));
  // Six frames of 1/60 s end at 0.10 s, the time of the last action, so nothing is left to run.
  EXPECT_TRUE(runner.finished());
  EXPECT_EQ(runner.failures(), 0);
}

// Each watch reads at the end of the frames it is due in: once, every N frames, each frame
// until a time; a path with nothing to read is an error naming its line, once.
TEST(Script, AWatchTracesTheFieldsValueInTheFramesItIsDueIn) {
  std::string error;
  // With neither every nor until a watch reads once, and with until alone it reads each frame. The
  // second is first due in frame 3, as frame 2 ends at 0.033 s, and then reads in frames 5 and 7;
  // frame 9 would end at 0.15 s, past its end.
  auto script = app::ParseScript(
      "at 0 watch /Door Door.swing\n"
      "at 0.04 watch /Door position every 2 frames until 0.12\n"
      "at 0.05 watch /Hall/Door localPosition until 0.07\n"
      "at 0.05 watch /Nowhere position every 1 frames\n"
      "at 0.05 watch /Hall Door.swing\n",
      "s.txt", error);
  ASSERT_TRUE(script) << error;
  Engine engine;
  engine.log().SetEcho(false);
  GameObject& hall = engine.scene().CreateObject("Hall");
  // Moves the hall's door in the world but not within its parent. A localPosition with y = 10 in
  // the output would mean the world position had been read.
  hall.transform().SetLocalPosition({0, 10, 0});
  engine.scene().CreateObject("Door").AddComponent<Door>();
  // The same name as the door at the root, so only the full path tells the two apart. It also
  // shows that '/Hall' itself has no Door: a watch does not look for the component among an
  // object's children.
  engine.scene().CreateObject("Door", &hall.transform()).AddComponent<Door>();
  std::vector<std::string> seen;
  // Each entry starts with the frame in which the event was heard. Values arrive as JSON text, so
  // a number and a vector are compared in the same way. Errors go into the same list, which fixes
  // their order among the values.
  Subscription listening = engine.Service<Trace>().AddListener([&](const TraceEvent& e) {
    if (e.kind == "value")
      seen.push_back(std::to_string(engine.time().frameCount) + " " + e.Text("path") + " " + e.Text("field") + " " +
                     std::get<JsonText>(*e.Find("value")).text);
    else if (e.kind == "error")
      seen.push_back(std::to_string(engine.time().frameCount) + " " + e.Text("text"));
  });
  app::ScriptRunner runner(engine, std::move(*script));
  // Twelve frames end at 0.2 s, well past the last until, so a watch that failed to stop would add
  // entries.
  for (int frame = 1; frame <= 12; ++frame) {
    runner.RunDue(1.0f / 60);
    engine.Step(1.0f / 60);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "1 /Door Door.swing 1",
                      "3 /Door position [3, 0, 0]",  // frame 3 ends at 0.05 s
                      "3 /Hall/Door localPosition [3, 0, 0]",
                      "3 s.txt:4: watch /Nowhere position every 1 frames: no object at '/Nowhere'",
                      "3 s.txt:5: watch /Hall Door.swing: '/Hall' has no Door",
                      "4 /Hall/Door localPosition [4, 0, 0]",  // frame 5 ends at 0.0833 s, past 0.07
                      "5 /Door position [5, 0, 0]",
                      "7 /Door position [7, 0, 0]",  // frame 8 ends at 0.133 s, past 0.12
                  }));
  EXPECT_EQ(runner.failures(), 2);
}

// A canvas at half its reference size with a panel in the top right corner; Play sits in the
// panel, Quit beside it, Hidden in the panel switched off. Clicks are recorded by name.
class ScriptClicks : public ::testing::Test {
 protected:
  // The screen is half the reference size both ways, which makes one canvas unit 0.5 px. The
  // numbers the tests expect follow from the sizes and offsets set here.
  ScriptClicks() {
    engine.log().SetEcho(false);
    // The text comes as a view, so a string of its own is made for the list.
    logging = engine.log().AddListener([this](LogLevel, std::string_view text) { logged.emplace_back(text); });
    engine.input().screenSize = {540, 960};
    GameObject& ui = engine.scene().CreateObject("UI");
    ui.AddComponent<Canvas>().referenceResolution = {1080, 1920};
    GameObject& panel = engine.scene().CreateObject("Panel", &ui.transform());
    auto& box = panel.AddComponent<UiRect>();
    // Both anchors are the parent's top right corner, so sizeDelta is the panel's whole size. With
    // the pivot in the same corner, the panel's right edge is at 1080 - 100 = 980 and its top at
    // 1920 - 100 = 1820.
    box.SetAnchors({1, 1}, {1, 1});
    box.pivot = {1, 1};
    box.anchoredPosition = {-100, -100};
    box.sizeDelta = {400, 400};  // canvas units 580..980 by 1420..1820
    Button("Play", panel, {0, -50});
    Button("Quit", ui, {0, 0});
    // Switched off but still in the scene, so a click on it has to be told apart from a click on a
    // path that does not exist.
    Button("Hidden", panel, {0, 100}).SetActive(false);
    // Has no UiRect, for the click on something that is not part of the interface.
    engine.scene().CreateObject("World");
  }

  // The offset runs from the parent's centre to the button's. The object is returned so that the
  // caller can switch it off.
  GameObject& Button(const std::string& name, GameObject& parent, Vector2 offset) {
    GameObject& o = engine.scene().CreateObject(name, &parent.transform());
    auto& rect = o.AddComponent<UiRect>();
    rect.anchoredPosition = offset;
    rect.sizeDelta = {200, 100};
    o.AddComponent<UiImage>();
    // The name is captured by copy, as the parameter is gone by the time a click arrives. The
    // subscription is kept in the fixture for as long as the test runs.
    listening.push_back(o.AddComponent<UiButton>().onClick.AddListener([this, name] { clicks.push_back(name); }));
    return o;
  }

  // Each call makes a new runner, whose script times start from zero again while the engine
  // carries on from where it was. The count of failures starts again with it. The function returns
  // void because ASSERT_TRUE can only be used in one that does.
  void Run(std::string_view text, int frames) {
    std::string error;
    auto script = app::ParseScript(text, "s.txt", error);
    ASSERT_TRUE(script) << error;
    runner = std::make_unique<app::ScriptRunner>(engine, std::move(*script));
    for (int frame = 0; frame < frames; ++frame) {
      runner->RunDue(Engine::kHeadlessDeltaTime);
      engine.Step(Engine::kHeadlessDeltaTime);
    }
  }

  // Members are destroyed in reverse order. The subscriptions go first, then the lists their
  // listeners write to, then the runner, and last the engine that the others depend on. Keep that
  // order when adding a member.
  Engine engine;
  std::unique_ptr<app::ScriptRunner> runner;
  std::vector<std::string> clicks;
  std::vector<std::string> logged;
  Subscription logging;
  std::vector<Subscription> listening;
};

TEST_F(ScriptClicks, AClickPressesAndReleasesAtTheElementsCentreOnScreen) {
  // A single frame is enough: press and release fall in the same one, so the pointer reports both
  // down and up for it.
  Run("at 0 click /UI/Panel/Play", 1);
  EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
  // The panel's centre (780, 1620) less 50 units, at 0.5 px per unit.
  EXPECT_EQ(engine.input().pointerPosition(), Vector2(390, 785));
  EXPECT_TRUE(engine.input().GetPointerDown());
  EXPECT_TRUE(engine.input().GetPointerUp());

  engine.input().screenSize = {1080, 1920};  // the window grew: the layout follows
  // At full size one unit is one pixel, so the centre of the 1080 by 1920 canvas is at (540, 960).
  // A position still worked out at the old scale would be (270, 480).
  Run("at 0 click /UI/Quit", 1);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play", "Quit"}));
  EXPECT_EQ(engine.input().pointerPosition(), Vector2(540, 960));
  EXPECT_EQ(runner->failures(), 0);
}

TEST_F(ScriptClicks, ActionsWithNothingToActOnAreReportedAndTheRunGoesOn) {
  // All of these lines parse; they fail only when they run. Door is a known type with a Close
  // operation, but this scene holds no Door. The click on Play stands among the failures to show
  // that a failed action does not stop the ones after it.
  Run("at 0 click /UI/Panel/Nope\n"
      "at 0 click /UI/Panel/Hidden\n"
      "at 0 click /World\n"
      "at 0 call Door.Close\n"
      "at 0.02 click /UI/Panel/Play\n"
      "at 0.03 click /" +
          std::string(1'000'000, 'y') + "\n",
      3);
  // Path and action are cut separately, each to 160 bytes. The path keeps its slash and 159
  // letters. In the action the word click and its space take 6 bytes, which leaves 154 for the
  // path.
  const std::string longPath = "/" + std::string(159, 'y') + "...";
  // The whole log is compared, so the click that works must add no line of its own.
  EXPECT_EQ(logged,
            (std::vector<std::string>{
                "s.txt:1: click /UI/Panel/Nope: no object at '/UI/Panel/Nope'",
                "s.txt:2: click /UI/Panel/Hidden: '/UI/Panel/Hidden' is not active",
                "s.txt:3: click /World: '/World' is not an interface element (it needs a UiRect under a Canvas)",
                "s.txt:4: call Door.Close: no active Door in the scene",
                "s.txt:6: click " + longPath.substr(0, 154) + "...: no object at '" + longPath + "'",
            }));
  // Five of the six actions fail, one for each line logged.
  EXPECT_EQ(runner->failures(), 5);
  EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
}

}  // namespace
