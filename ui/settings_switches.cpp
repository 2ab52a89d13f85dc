/*
 * Restores the two switches at creation and carries out later changes. Both settings are stored as
 * their opposite, 1 for muted or off, so a missing entry reads 0 and means on. The apply methods
 * take the value from the toggle itself, so they must run after it has changed.
 */
#include "ui/settings_switches.h"

#include "base/checked.h"
#include "base/names.h"
#include "platform/audio.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/haptics.h"
#include "platform/prefs.h"
#include "platform/registry.h"

void SettingsSwitches::OnCreate() {
  auto& prefs = engine().Service<platform::PrefsStore>();
  const bool soundOn = prefs.GetInt(names::pref::kIsSoundMuted, 0) != 1;
  const bool vibrationOn = prefs.GetInt(names::pref::kIsVibrationOff, 0) != 1;
  // The services are set directly, since a toggle restored silently calls nothing, and before the
  // toggles are looked up, so a missing toggle does not lose the setting.
  engine().Service<platform::AudioService>().SetMuted(!soundOn);
  engine().Service<platform::HapticService>().SetEnabled(vibrationOn);
  // Without notifying: restoring is no change of the player's, and must not write or log.
  if (platform::UiToggle* toggle = Checked(*this, soundToggle, "soundToggle")) toggle->SetIsOnWithoutNotify(soundOn);
  if (platform::UiToggle* toggle = Checked(*this, vibrationToggle, "vibrationToggle"))
    toggle->SetIsOnWithoutNotify(vibrationOn);
}

void SettingsSwitches::ApplySound() {
  platform::UiToggle* toggle = Checked(*this, soundToggle, "soundToggle");
  // Without its toggle there is no choice to read: the sound and the stored value stay as they
  // are.
  if (!toggle) return;
  engine().Service<platform::AudioService>().SetMuted(!toggle->isOn);
  engine().Service<platform::PrefsStore>().SetInt(names::pref::kIsSoundMuted, toggle->isOn ? 0 : 1);
}

void SettingsSwitches::ApplyVibration() {
  platform::UiToggle* toggle = Checked(*this, vibrationToggle, "vibrationToggle");
  if (!toggle) return;
  // The service takes the toggle's value as it is, while the stored one is turned round: on is
  // written as 0.
  engine().Service<platform::HapticService>().SetEnabled(toggle->isOn);
  engine().Service<platform::PrefsStore>().SetInt(names::pref::kIsVibrationOff, toggle->isOn ? 0 : 1);
}

SLING_COMPONENT(SettingsSwitches) {
  type.Field("soundToggle", &SettingsSwitches::soundToggle, {.meaning = "on while sound plays"})
      .Field("vibrationToggle", &SettingsSwitches::vibrationToggle, {.meaning = "on while shots pulse"})
      .Check([](const SettingsSwitches& switches, platform::DataCheck& check) {
        if (!switches.soundToggle.get()) check.Error("soundToggle", "the sound switch needs its toggle");
        if (!switches.vibrationToggle.get()) check.Error("vibrationToggle", "the vibration switch needs its toggle");
      })
      .Operation("ApplySound", &SettingsSwitches::ApplySound)
      .Operation("ApplyVibration", &SettingsSwitches::ApplyVibration);
}
