#pragma once
// The player's sound and vibration switches: each toggle shows its setting, drives the audio or
// the haptic service, and keeps the choice in the preferences, so that it is back at the next
// start. The toggles stay the one place the setting is read from.

#include "platform/scene.h"
#include "platform/ui.h"

class SettingsSwitches : public platform::Component {
 public:
  platform::Ref<platform::UiToggle> soundToggle;
  platform::Ref<platform::UiToggle> vibrationToggle;

  /// Restores both settings from the preferences onto the toggles and the services.
  void OnCreate() override;

  /// Follows the sound toggle: mutes or unmutes, and stores the choice. Wired to the
  /// interface's mute hook.
  void ApplySound();
  /// Follows the vibration toggle: pulses stop or resume, and the choice is stored. Wired to
  /// the interface's vibration hook.
  void ApplyVibration();
};
