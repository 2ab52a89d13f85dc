/*
 * Checks when the pointer counts as over the interface, which panel is shown at which moment, and
 * how the texts, switches and held touches behave. The pointer tests build a bare canvas of boxes
 * and feed it queued input, one engine step at a time. The panel tests run the flow tests' scene:
 * they drive the manager or the interface directly and read the active panels, the trace and the
 * counted hooks. Delays are measured in game time, which stands still during a pause. Preferences
 * that matter at start-up are set before the game starts.
 */
#include "ui/ui_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/names.h"
#include "platform/layers.h"
#include "tests/flow/game_scene.h"
#include "ui/pointer_up_handler.h"

namespace {

using game_test::GameScene;
using game_test::MakeLevel;
using platform::GameObject;
using platform::Vector2;
using State = KorvBaseManager::GameStates;
using testing::ElementsAre;
using Strings = std::vector<std::string>;

constexpr int kUiLayer = 5;
constexpr float kFrame = platform::Engine::kHeadlessDeltaTime;

// A canvas at the screen's size with boxes on the interface layer or another one.
class PointerTest : public testing::Test {
 protected:
  // The layer's name goes into a global table, which outlives the fixture, and has to be there
  // before the tests look the layer up. Screen and canvas share one size, so a box's coordinates
  // and a pointer's are in the same units.
  PointerTest() {
    platform::LayerTable::Global().Set(kUiLayer, std::string(names::layer::kUI));
    engine.log().SetEcho(false);
    engine.input().screenSize = {540, 960};
    canvas = &engine.scene().CreateObject("Canvas");
    canvas->AddComponent<platform::Canvas>().referenceResolution = {540, 960};
  }

  // With anchors and pivot at zero, corner is the box's own lowest x and y on the canvas.
  // Box({200, 0}, {100, 100}, 0) therefore covers x from 200 to 300 and y from 0 to 100.
  platform::UiImage& Box(Vector2 corner, Vector2 size, int layer) {
    GameObject& o = engine.scene().CreateObject("Box", &canvas->transform());
    o.layer = layer;
    auto& rect = o.AddComponent<platform::UiRect>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.pivot = {0, 0};
    rect.anchoredPosition = corner;
    rect.sizeDelta = size;
    return o.AddComponent<platform::UiImage>();
  }

  void Step() { engine.Step(kFrame); }

  platform::Engine engine;
  GameObject* canvas = nullptr;
};

TEST_F(PointerTest, OnlyElementsOnTheInterfaceLayerUnderThePointerCount) {
  Box({0, 0}, {100, 100}, kUiLayer);                          // a button
  Box({200, 0}, {100, 100}, 0);                               // a picture on the default layer
  Box({400, 0}, {100, 100}, kUiLayer).raycastTarget = false;  // a label rays pass through
  Box({0, 400}, {540, 560}, 0);                               // the look pad behind ...
  Box({100, 500}, {80, 80}, kUiLayer);                        // ... and a button over it
  struct Case {
    Vector2 at;
    bool over;
  };
  // The point (150, 200) lies in no box. (300, 700) lies in the look pad alone, which is on layer
  // 0 and doesn't count, while (140, 540) lies in the pad and also in the button from (100, 500)
  // to (180, 580), which does.
  for (const Case& c : {Case{{50, 50}, true}, Case{{250, 50}, false}, Case{{450, 50}, false}, Case{{150, 200}, false},
                        Case{{300, 700}, false}, Case{{140, 540}, true}}) {
    engine.input().QueuePress(c.at);
    Step();
    EXPECT_EQ(UIManager::IsPointerOverUIObject(engine), c.over) << c.at.x << "," << c.at.y;
    // Letting go and stepping once more keeps one case's press from running into the next.
    engine.input().QueueRelease(c.at);
    Step();
  }
}

TEST_F(PointerTest, AFingerIsOverTheInterfaceFromItsPressToItsRelease) {
  Box({0, 0}, {100, 100}, kUiLayer);
  engine.input().QueuePress({50, 50}, true);
  Step();
  EXPECT_TRUE(UIManager::IsPointerOverUIObject(engine));
  engine.input().QueueRelease({50, 50});
  Step();
  EXPECT_TRUE(UIManager::IsPointerOverUIObject(engine)) << "the frame of the release still sees the finger";
  Step();
  EXPECT_FALSE(UIManager::IsPointerOverUIObject(engine)) << "a lifted finger is nowhere";
  // A mouse stays where it was left.
  engine.input().QueuePress({50, 50});
  engine.input().QueueRelease({50, 50});
  // The second step matters: it is the frame at which the lifted finger above had stopped
  // counting.
  Step();
  Step();
  EXPECT_TRUE(UIManager::IsPointerOverUIObject(engine));
}

// The main scene of the flow tests, with level 1 and 2 and the panels' hooks counted.
class InterfaceTest : public testing::Test {
 protected:
  // lastLevel marks level 1 alone; level 2 follows it either way. The levels go in here, before
  // Start, so a derived fixture can choose the flag and a test can still set preferences.
  explicit InterfaceTest(bool lastLevel = false) {
    game.AddLevel(MakeLevel(1, {{1}}, lastLevel));
    game.AddLevel(MakeLevel(2, {{1}}));
  }

  // Starts the game, hooks up the counters, then runs the first frame. The listeners come before
  // that step so that a panel shown during it is recorded too, with the game time it came at.
  void Start() {
    game.Start();
    listening.push_back(game.ui->OnWinPanelEvent.AddListener([this] { ++winEvents; }));
    listening.push_back(game.ui->OnFailPanelEvent.AddListener([this] { ++failEvents; }));
    listening.push_back(game.engine.Service<platform::Trace>().AddListener([this](const platform::TraceEvent& e) {
      if (e.kind == "panel") panels.push_back({e.Text("value"), game.engine.time().time});
    }));
    game.Step();
  }

  // Steps until that panel is shown, for at most `limit` seconds; the game time it came at.
  std::optional<double> StepUntilPanel(const std::string& value, double limit = 3) {
    // Panels recorded before the call don't count, so a test may wait for a kind that was shown
    // earlier. The limit runs on game time, so the clock must be running: in a pause the end would
    // not come nearer.
    size_t seen = panels.size();
    double end = game.engine.time().time + limit;
    while (game.engine.time().time < end) {
      game.Step();
      for (; seen < panels.size(); ++seen)
        if (panels[seen].value == value) return panels[seen].time;
    }
    return std::nullopt;
  }

  Strings ActivePanels() const {
    Strings out;
    for (auto* panel :
         {&game.ui->startPanel, &game.ui->gameplayPanel, &game.ui->winPanel, &game.ui->failPanel, &game.ui->pausePanel})
      if ((*panel)->activeSelf()) out.push_back((*panel)->name);
    return out;
  }

  struct Shown {
    std::string value;
    double time;
  };
  GameScene game;
  std::vector<Shown> panels;
  int winEvents = 0, failEvents = 0;
  // Declared after game, so the subscriptions are destroyed before the engine they belong to. The
  // listeners capture the fixture, and their counters outlive the subscriptions as well.
  std::vector<platform::Subscription> listening;
};

TEST_F(InterfaceTest, StartUpShowsTheMenuAndAStartShowsTheGameplayPanel) {
  Start();
  EXPECT_THAT(ActivePanels(), ElementsAre("StartPanel"));
  game.ClearTrace();
  game.manager->GetLastLevel(false);
  EXPECT_THAT(ActivePanels(), ElementsAre("GameplayPanel"));
  EXPECT_THAT(game.Events("panel"), ElementsAre("gameplay"));
  game.ClearTrace();
  game.manager->GetLastLevel(true);
  EXPECT_THAT(ActivePanels(), ElementsAre("StartPanel"));
  EXPECT_THAT(game.Events("panel"), ElementsAre("start"));
  EXPECT_THAT(game.Events("state"), ElementsAre("Main"));
  EXPECT_EQ(game.manager->gameState, State::Main);
}

TEST(InterfaceStart, ALevelStartedBeforeTheFirstFrameShowsItsPanelWhateverTheSceneOrder) {
  // Both orders of the scene's objects are tried, because the start-up must not put the menu back
  // over a level that was started before the first frame.
  for (bool managersFirst : {false, true}) {
    GameScene game({.managersFirst = managersFirst});
    game.AddLevels({1});
    game.Start();  // a script's action at time 0 runs before the start-up's first frame
    game.manager->GetLastLevel(false);
    game.Step(2);
    EXPECT_TRUE(game.ui->gameplayPanel->activeSelf()) << managersFirst;
    EXPECT_FALSE(game.ui->startPanel->activeSelf()) << managersFirst;
    EXPECT_EQ(game.manager->gameState, State::Play) << managersFirst;
  }
}

struct EndCase {
  const char* name;
  bool lastLevel;
  bool win;
  const char* panel;
  double delay;  // game time [Units: s]
};

class PanelDelayTest : public InterfaceTest, public testing::WithParamInterface<EndCase> {
 protected:
  // The level's flag is needed when the base fixture builds its levels, so it comes from the
  // parameter in the constructor and not in the test's body.
  PanelDelayTest() : InterfaceTest(GetParam().lastLevel) {}
};

TEST_P(PanelDelayTest, TheEndPanelFollowsAfterItsDelayWhileTheGameplayPanelStays) {
  const EndCase& c = GetParam();
  Start();
  game.manager->GetLastLevel(false);
  game.Step(5);
  double endedAt = game.engine.time().time;
  if (c.win)
    game.manager->WinState();
  else
    game.manager->FailState();
  // Stops about two frames short of the delay, to show that the panel doesn't come early. For 0.2
  // s at 60 frames a second that is some 12 - 2 = 10 steps.
  game.Step(static_cast<int>(c.delay / kFrame) - 2);
  EXPECT_THAT(ActivePanels(), ElementsAre("GameplayPanel"));
  std::optional<double> shownAt = StepUntilPanel(c.panel);
  ASSERT_TRUE(shownAt);
  // A panel can appear only on a frame, so the time may be off by one frame; the small extra is
  // for rounding.
  EXPECT_NEAR(*shownAt - endedAt, c.delay, kFrame + 1e-6);
  EXPECT_THAT(ActivePanels(), ElementsAre(c.win ? "WinPanel" : "FailPanel"));
  // Two more seconds give a repeated or wrong end event time to show up in the counts.
  game.Step(120);
  EXPECT_EQ(winEvents, c.win ? 1 : 0);
  EXPECT_EQ(failEvents, c.win ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, PanelDelayTest,
                         testing::Values(EndCase{"Win", false, true, "win", 1.0},
                                         EndCase{"Fail", false, false, "fail", 2.0},
                                         EndCase{"FailOnLastLevel", true, false, "fail", 0.2}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(InterfaceTest, PauseFreezesTheWinDelayAndClosingReturnsToTheEarlierPanelAndState) {
  Start();
  game.manager->GetLastLevel(false);
  game.Step(5);
  game.manager->WinState();
  game.Step(30);  // half of the win's delay
  game.ClearTrace();
  double pausedAt = game.engine.time().time;
  game.ui->Pause();
  EXPECT_THAT(ActivePanels(), ElementsAre("PausePanel"));
  EXPECT_EQ(game.manager->gameState, State::Pause);
  EXPECT_EQ(game.engine.time().timeScale, 0);
  // 300 frames would be 5 s on a running clock, ten times what is left of the delay.
  game.Step(300);
  EXPECT_EQ(winEvents, 0) << "the delay stands still while paused";
  // The same call closes the pause when it is open. The state to return to is the Win from before
  // the pause, not Play, though the gameplay panel is the one shown.
  game.ui->Pause();
  EXPECT_THAT(ActivePanels(), ElementsAre("GameplayPanel"));
  EXPECT_EQ(game.manager->gameState, State::Win);
  EXPECT_EQ(game.engine.time().timeScale, 1);
  EXPECT_THAT(game.Events("panel"), ElementsAre("pause", "gameplay"));
  EXPECT_THAT(game.Events("state"), ElementsAre("Pause", "Win"));
  EXPECT_EQ(game.engine.time().time, pausedAt) << "no game time passed";
  std::optional<double> shownAt = StepUntilPanel("win");
  ASSERT_TRUE(shownAt);
  EXPECT_NEAR(*shownAt - pausedAt, 0.5, kFrame + 1e-6) << "only the rest of the delay is left";
}

TEST_F(InterfaceTest, ANewerPanelCancelsAnEndPanelStillWaiting) {
  Start();
  game.manager->GetLastLevel(false);
  game.manager->FailState();
  game.Step(30);
  game.manager->GetLastLevel(true);
  // The fail panel was due 2 s after the failure and 0.5 s have passed. The search runs for 3 s,
  // well past the 1.5 s left, so a wait that was not cancelled would be seen.
  EXPECT_FALSE(StepUntilPanel("fail"));
  EXPECT_THAT(ActivePanels(), ElementsAre("StartPanel"));
  EXPECT_EQ(failEvents, 0);
}

TEST_F(InterfaceTest, TextsAndSwitches) {
  Start();
  game.ui->RefreshAmmoText(7);
  EXPECT_EQ(game.ui->ammoText->text, "7");
  auto& slider = game.engine.scene().CreateObject("Slider").AddComponent<platform::UiSlider>();
  slider.maxValue = 10;
  // Two decimals are shown even for whole numbers, and they are rounded, not cut off: 9.999
  // becomes 10.00. The wider maxValue above leaves room for these values.
  for (auto [value, shown] : {std::pair{1.5f, "1.50"}, {2.0f, "2.00"}, {0.0f, "0.00"}, {9.999f, "10.00"}}) {
    slider.SetValue(value);
    game.ui->SensText(&slider);
    EXPECT_EQ(game.ui->sensTxt->text, shown) << value;
  }
  int mutes = 0, vibrations = 0;
  platform::Subscription countMutes = game.ui->OnMuteEvent.AddListener([&] { ++mutes; });
  platform::Subscription countVibrations = game.ui->OnVibrationEvent.AddListener([&] { ++vibrations; });
  game.ClearTrace();
  game.ui->Mute();
  game.ui->Vibration();
  game.ui->Vibration();
  EXPECT_EQ(mutes, 1);
  EXPECT_EQ(vibrations, 2);
  EXPECT_THAT(game.Events("log"), ElementsAre("Sounds on/off", "Vibration on/off", "Vibration on/off"));
}

TEST(ExplosiveToggle, ShowsOnceUnlockedWithItsFingerUntilFirstUsed) {
  struct Case {
    int activated, tutorial;
    bool toggle, finger;
  };
  // The toggle shows for a stored isExplosiveActivated of exactly 1; a 2 hides it just as 0 does.
  // The finger needs the toggle and a tutorial value of 0, so a finished tutorial alone shows
  // neither.
  for (const Case& c : {Case{0, 0, false, false}, Case{1, 0, true, true}, Case{1, 1, true, false},
                        Case{0, 1, false, false}, Case{2, 0, false, false}}) {
    GameScene game;
    game.AddLevels({1});
    game.prefs().SetInt("isExplosiveActivated", c.activated);
    game.prefs().SetInt("isExplosiveTutorial", c.tutorial);
    game.Start();
    game.Step();
    game.manager->GetLastLevel(false);
    EXPECT_EQ(game.ui->isExplosiveToggle->gameObject().activeSelf(), c.toggle) << c.activated << c.tutorial;
    EXPECT_EQ(game.ui->tutorialFinger->activeSelf(), c.finger) << c.activated << c.tutorial;
    EXPECT_EQ(game.ui->isExplosiveActivated, c.activated);
  }
}

TEST_F(InterfaceTest, SwitchingTheExplosiveToggleEndsTheTutorialAndArmsTheLevel) {
  game.prefs().SetInt("isExplosiveActivated", 1);
  Start();
  // With no level loaded the switch is refused as a whole: it warns and leaves the tutorial
  // preference at 0, so the finger still appears once a level starts.
  game.ui->SwitchExplosive(true);
  EXPECT_THAT(game.Events("warning"), ElementsAre("UIManager: SwitchExplosive ignored; no level is loaded"));
  EXPECT_EQ(game.prefs().GetInt("isExplosiveTutorial", 0), 0);

  game.manager->GetLastLevel(false);
  ASSERT_TRUE(game.ui->tutorialFinger->activeSelf());
  game.ClearTrace();
  game.ui->isExplosiveToggle->SetIsOn(true);  // a click on the toggle
  EXPECT_THAT(game.Events("prefs"), ElementsAre("isExplosiveTutorial=1"));
  EXPECT_FALSE(game.ui->tutorialFinger->activeSelf());
  EXPECT_TRUE(game.level()->isExplosiveLevel);
  game.ui->isExplosiveToggle->SetIsOn(false);
  EXPECT_FALSE(game.level()->isExplosiveLevel);
  // Starting a level again reads the switch's effect back: the toggle is shown as before, the
  // finger is not.
  game.manager->GetLastLevel(false);
  EXPECT_FALSE(game.ui->tutorialFinger->activeSelf()) << "the finger is gone for good";
  EXPECT_TRUE(game.ui->isExplosiveToggle->gameObject().activeSelf());
}

TEST(PointerUpHandler, FiresOncePerEntryOfAHeldTouch) {
  platform::Engine engine;
  auto& handler = engine.scene().CreateObject("Button").AddComponent<PointerUpHandler>();
  int fired = 0;
  platform::Subscription countFired = handler.onExecute.AddListener([&] { ++fired; });
  platform::UiPointerEvent e;
  auto frame = [&] { engine.Step(kFrame); };
  // The handler's methods are called directly, with no canvas or event trigger between. An entry
  // alone doesn't fire; it waits for a frame in which a touch is held.
  handler.OnPointerEnter(e);
  frame();
  EXPECT_EQ(fired, 0) << "no touch held";
  engine.input().QueuePress({10, 10}, true);
  frame();
  frame();
  EXPECT_EQ(fired, 1) << "once, on the first held frame";
  // Leaving and entering again readies the handler while the same touch is still down, so the next
  // frame fires without a new press.
  handler.OnPointerExit(e);
  handler.OnPointerEnter(e);
  frame();
  EXPECT_EQ(fired, 2) << "again after a new entry";
  // An entry and a release before the same frame make one firing between them, from 2 to 3 and not
  // to 4. The release also has to leave the session's isMouseEnter false.
  handler.OnPointerEnter(e);
  handler.Execute(e);  // the release
  frame();
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(GameSession::Of(engine).isMouseEnter);
}

}  // namespace
