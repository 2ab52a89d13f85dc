// The interface's own rules on its data, and the bundled interface at work.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/game_session.h"
#include "base/names.h"
#include "platform/animation.h"
#include "platform/data.h"
#include "platform/data_store.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "tests/frames.h"
#include "ui/ui_manager.h"
#include "tests/main_scene.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A main menu with its five panels, banner, texts and toggle, a map of five slots, a damage
// overlay and an element that fires on a held touch.
std::string Scene() {
  // Two lists grow side by side: slots holds the entries of levelImagesList, slotObjects the child
  // objects those entries point to. For i = 2 the entry names ./S2, ./S2/Open, ./S2/Label and
  // ./S2/Locked, so the names in both strings have to stay in step.
  std::string slots, slotObjects;
  for (int i = 0; i < 5; ++i) {
    std::string s = "./S" + std::to_string(i);
    slots += std::string(i ? ", " : "") + R"({"levelTransform": ")" + s + R"(", "unlockedImage": ")" + s +
             R"(/Open", "levelText": ")" + s + R"(/Label", "lockedImage": ")" + s + R"(/Locked"})";
    slotObjects += std::string(i ? ", " : "") + R"({"name": "S)" + std::to_string(i) + R"(", "children": [
      {"name": "Open", "components": [{"type": "UiImage"}]}, {"name": "Label", "components": [{"type": "UiText"}]},
      {"name": "Locked", "components": [{"type": "UiImage"}]}]})";
  }
  // The tests below edit this text by searching for fragments of it, so spacing and commas matter
  // as much as the values. A fragment reworded here has to be reworded in the cases too.
  return R"([
  {"name": "UI", "components": [{"type": "UIManager", "startPanel": "./Start", "gameplayPanel": "./Play",
     "winPanel": "./Win", "failPanel": "./Fail", "pausePanel": "./Pause", "headshotPanel": "./Headshot",
     "levelTxt": "./Level", "ammoText": "./Ammo", "isExplosiveToggle": "./Explosive"}],
   "children": [{"name": "Start"}, {"name": "Play"}, {"name": "Win"}, {"name": "Fail"}, {"name": "Pause"},
     {"name": "Level", "components": [{"type": "UiText"}]}, {"name": "Ammo", "components": [{"type": "UiText"}]},
     {"name": "Explosive", "components": [{"type": "UiToggle"}]},
     {"name": "Headshot", "components": [{"type": "AnimationPlayer"},
       {"type": "Animator", "states": [{"name": "Hidden"}, {"name": "Show"}],
        "transitions": [{"to": "Show", "trigger": "isHeadshot"}]}]}]},
  {"name": "Map", "components": [{"type": "MapUI", "levelImagesList": [)" +
         slots + R"(]}], "children": [)" + slotObjects + R"(]},
  {"name": "Player", "components": [{"type": "DamageManager", "maxHealth": 3, "power": 2}]},
  {"name": "Hold", "components": [{"type": "PointerUpHandler"}, {"type": "UiEventTrigger",
     "pointerEnter": [{"target": ".", "operation": "PointerUpHandler.OnPointerEnter"}],
     "pointerExit": [{"target": ".", "operation": "PointerUpHandler.OnPointerExit"}],
     "pointerUp": [{"target": ".", "operation": "PointerUpHandler.Execute"}]}]}
])";
}

// Loads the text as a scene in an engine of its own and returns the data errors as strings.
// Nothing carries over between calls, and an empty result means the loader had no complaint.
std::vector<std::string> Errors(const std::string& text) {
  platform::Engine engine;
  engine.log().SetEcho(false);
  std::vector<platform::DataError> errors;
  platform::LoadSceneText(engine, text, "main.json", errors);
  std::vector<std::string> out;
  for (const auto& e : errors) out.push_back(e.ToString());
  return out;
}

TEST(InterfaceData, AWholeInterfaceLoads) { EXPECT_THAT(Errors(Scene()), testing::IsEmpty()); }

TEST(InterfaceData, EachMissingOrWrongPartIsNamed) {
  struct Case {
    const char* what;
    // The first occurrence of from in the scene's text is replaced by to; an empty to removes the
    // part. error is a piece of the expected message, so a case may give just the path, as those
    // for maxHealth and power do.
    std::string from, to;
    std::string error;
  };
  const Case cases[] = {
      {"a panel left out", R"("gameplayPanel": "./Play",)", "",
       "/UI: components.UIManager.gameplayPanel: the interface needs this panel"},
      {"one object as two panels", R"("winPanel": "./Win")", R"("winPanel": "./Start")",
       "/UI: components.UIManager.winPanel: is the same object as startPanel; each panel is its own"},
      {"a banner deaf to the trigger", R"("trigger": "isHeadshot")", R"("trigger": "isHit")",
       "/UI: components.UIManager.headshotPanel: the headshot banner needs an Animator with a transition on the "
       "\"isHeadshot\" trigger"},
      {"no level text", R"("levelTxt": "./Level", )", "",
       "/UI: components.UIManager.levelTxt: the interface needs the text that shows the level"},
      {"no banner", R"(, "headshotPanel": "./Headshot")", "",
       "/UI: components.UIManager.headshotPanel: the headshot banner needs an Animator"},
      {"a slot without its lock", R"("lockedImage": "./S2/Locked")", R"("lockedImage": null)",
       "/Map: components.MapUI.levelImagesList[2].lockedImage: a map slot needs its locked picture"},
      {"no health", R"("maxHealth": 3)", R"("maxHealth": 0)", "/Player: components.DamageManager.maxHealth:"},
      {"no power", R"("power": 2)", R"("power": 0)", "/Player: components.DamageManager.power:"},
  };
  for (const Case& c : cases) {
    std::string text = Scene();
    // A fragment that no longer occurs would leave at as npos, which replace can't take, so the
    // test stops here and names the case.
    size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    std::vector<std::string> errors = Errors(text);
    // One fault has to give one error and no follow-ups. Stopping here on another count also keeps
    // errors[0] below in range.
    ASSERT_EQ(errors.size(), 1u) << c.what << ": " << testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr(c.error)) << c.what;
  }
}

TEST(InterfaceData, AMapOfFourSlotsIsTooShort) {
  std::string text = Scene();
  size_t at = text.find(R"(, {"levelTransform": "./S4")");
  // A slot's entry holds no nested object, so the first closing brace after its start is its own.
  // The cut takes the comma before the entry too and leaves S0 to S3 listed; the object S4 stays
  // in the scene, no longer referred to.
  size_t end = text.find('}', at);
  text.erase(at, end - at + 1);
  EXPECT_THAT(Errors(text), ElementsAre(HasSubstr("/Map: components.MapUI.levelImagesList: the map needs at least 5 "
                                                  "slots, one for each level of a group; it has 4")));
}

TEST(BundledInterface, TheHeadshotBannerPopsUpOnItsTriggerAndGoesAgain) {
  platform::Engine engine;
  engine.log().SetEcho(false);
  ASSERT_TRUE(test::LoadMainScene(engine));
  test::StepSeconds(engine, 0.1f);
  UIManager* ui = UIManager::Instance(engine);
  ASSERT_TRUE(ui && ui->headshotPanel);
  platform::Transform& banner = ui->headshotPanel->transform();
  EXPECT_EQ(banner.localScale().x, 0) << "hidden at rest";
  ui->headshotPanel->GetComponent<platform::Animator>()->SetTrigger(names::trigger::kIsHeadshot);
  // The trigger is set once. By 0.4 s the banner is at full size within 0.05, and 1.2 s later it
  // is back at exactly 0 with no second call.
  test::StepSeconds(engine, 0.4f);
  EXPECT_NEAR(banner.localScale().x, 1, 0.05f);
  EXPECT_NEAR(banner.localScale().y, 1, 0.05f);
  test::StepSeconds(engine, 1.2f);
  EXPECT_EQ(banner.localScale().x, 0);
}

// The slider's factor on the aim's turn is the stored one at start (1 when none is, and kept
// within the slider's range), and a change to it is stored and taken at once.
TEST(BundledInterface, TheSensitivitySliderStartsAtTheStoredFactorAndStoresItsChanges) {
  // Stored numbers are hundredths of the factor: 40 gives 0.4. A stored 1 would be 0.01 and is
  // raised to 0.3, and 900 would be 9 and is cut to 2. The -1 stands for nothing stored and is not
  // written.
  for (auto [stored, factor, shown] : {std::tuple{-1, 1.0f, "1.00"}, std::tuple{40, 0.4f, "0.40"},
                                       std::tuple{1, 0.3f, "0.30"}, std::tuple{900, 2.0f, "2.00"}}) {
    platform::Engine engine;
    engine.log().SetEcho(false);
    platform::UseUserStore(engine, ":memory:");
    // The stored number goes in before the scene loads, since the interface takes it up at start.
    if (stored >= 0) engine.Service<platform::PrefsStore>().SetInt(names::pref::kAimSensitivity, stored);
    ASSERT_TRUE(test::LoadMainScene(engine));
    test::StepSeconds(engine, 0.1f);
    UIManager* ui = UIManager::Instance(engine);
    ASSERT_TRUE(ui && ui->sensitivitySlider);
    EXPECT_FLOAT_EQ(ui->sensitivitySlider->value, factor) << stored;
    EXPECT_EQ(ui->sensTxt->text, shown) << stored;
    EXPECT_FLOAT_EQ(GameSession::Of(engine).aimSensitivity, factor) << stored;
    // No case starts at 0.5, so this is a real change in each of them. It has to reach the store
    // as 50, the session and the text without another frame.
    ui->sensitivitySlider->SetValue(0.5f);
    EXPECT_EQ(engine.Service<platform::PrefsStore>().GetInt(names::pref::kAimSensitivity), 50);
    EXPECT_FLOAT_EQ(GameSession::Of(engine).aimSensitivity, 0.5f);
    EXPECT_EQ(ui->sensTxt->text, "0.50");
  }
}

}  // namespace
