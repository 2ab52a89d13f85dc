// The sound and vibration switches: restored from the preferences onto the toggles and the
// services at start-up, and followed when the player flips them.

#include "ui/settings_switches.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/haptics.h"
#include "platform/prefs.h"

namespace {

// The toggles are listed before the Switches object they call, and that object refers back to
// them. The paths start with "/", so they are looked up from the top of the scene.
constexpr std::string_view kScene = R"([
  {"name": "Sound", "components": [{"type": "UiToggle", "onValueChanged": [{"target": "/Switches", "operation": "SettingsSwitches.ApplySound"}]}]},
  {"name": "Vibration", "components": [{"type": "UiToggle", "onValueChanged": [{"target": "/Switches", "operation": "SettingsSwitches.ApplyVibration"}]}]},
  {"name": "Switches", "components": [{"type": "SettingsSwitches", "soundToggle": "/Sound", "vibrationToggle": "/Vibration"}]}
])";

struct Game {
  explicit Game(platform::MemoryPrefs::Values stored) {
    engine.log().SetEcho(false);
    // The stored values must be in place before the scene is loaded, because loading already
    // restores them: the start-up test reads the toggles without stepping a frame.
    engine.Service<platform::PrefsStore>().SetBackend(std::make_unique<platform::MemoryPrefs>(std::move(stored)));
    std::vector<platform::DataError> errors;
    platform::LoadSceneText(engine, std::string(kScene), "main.json", errors);
    // ASSERT macros return from the enclosing function and cannot be used in a constructor, so
    // load errors are recorded as failures one by one.
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    sound = engine.scene().Find("/Sound")->GetComponent<platform::UiToggle>();
    vibration = engine.scene().Find("/Vibration")->GetComponent<platform::UiToggle>();
  }
  bool muted() { return engine.Service<platform::AudioService>().muted(); }
  bool pulsing() { return engine.Service<platform::HapticService>().enabled(); }
  // Returns -1 for an absent key, so a stored -1 looks the same as no value.
  int stored(std::string_view key) { return engine.Service<platform::PrefsStore>().GetInt(key, -1); }

  platform::Engine engine;
  platform::UiToggle* sound = nullptr;
  platform::UiToggle* vibration = nullptr;
};

TEST(SettingsSwitches, StartUpRestoresEachStoredChoiceOntoItsToggleAndItsService) {
  struct Case {
    std::optional<int> stored;  // the same value under both keys; nullopt: absent
    bool on;
  };
  // Only 1 switches off: a stray value must not silence a player who never chose it.
  for (const Case& c : {Case{std::nullopt, true}, Case{0, true}, Case{1, false}, Case{7, true}, Case{-1, true}}) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    platform::MemoryPrefs::Values values;
    // With nullopt the map stays empty, which stands for a player who has never touched a switch.
    if (c.stored) values = {{"isSoundMuted", *c.stored}, {"isVibrationOff", *c.stored}};
    Game game(values);
    EXPECT_EQ(game.sound->isOn, c.on);
    EXPECT_EQ(game.vibration->isOn, c.on);
    EXPECT_EQ(game.muted(), !c.on);
    EXPECT_EQ(game.pulsing(), c.on);
    EXPECT_EQ(game.stored("isSoundMuted"), c.stored.value_or(-1));  // restoring writes nothing
  }
}

TEST(SettingsSwitches, FlippingAToggleSwitchesItsServiceAndStoresTheChoice) {
  Game game({});
  // SetIsOn raises the toggle's onValueChanged, which the scene routes to ApplySound. The
  // preference is the inverse of the toggle: off is stored as 1 and on as 0.
  game.sound->SetIsOn(false);
  EXPECT_TRUE(game.muted());
  EXPECT_TRUE(game.pulsing());
  EXPECT_EQ(game.stored("isSoundMuted"), 1);
  // The vibration key is still absent, so flipping one switch must not write the other's
  // preference.
  EXPECT_EQ(game.stored("isVibrationOff"), -1);

  game.vibration->SetIsOn(false);
  auto& haptics = game.engine.Service<platform::HapticService>();
  haptics.SoftImpact();
  // A pulse asked for while vibration is off is dropped, not kept for later: after switching on
  // again, the second request brings the count to 1, not 2.
  EXPECT_EQ(haptics.pulseCount(), 0);
  EXPECT_EQ(game.stored("isVibrationOff"), 1);

  game.sound->SetIsOn(true);
  game.vibration->SetIsOn(true);
  haptics.SoftImpact();
  EXPECT_FALSE(game.muted());
  EXPECT_EQ(haptics.pulseCount(), 1);
  // Switching back on writes 0 and does not remove the key, so a choice once made stays on record.
  EXPECT_EQ(game.stored("isSoundMuted"), 0);
  EXPECT_EQ(game.stored("isVibrationOff"), 0);
}

}  // namespace
