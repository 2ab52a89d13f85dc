#pragma once
// The player's health and the full-screen flash when a shot hits the player.

#include "platform/scene.h"
#include "platform/ui.h"

class DamageManager : public platform::Component {
 public:
  /// Health at the start. [Units: hits] [Limit: >= 1]
  int maxHealth = 3;
  /// The overlay; only its alpha changes, its colour stays as authored.
  platform::Ref<platform::UiImage> damageEffect;
  /// Speed of the flash: its rise, its fall and its timer. [Units: 1/s] [Limit: > 0]
  float power = 1;
  /// Health left; hits stop counting at 0 or below.
  int currentHealth = 0;

  /// Alpha a hit shows until the next frame step. [Limit: 0..1]
  static constexpr float kHitAlpha = 0.5f;
  /// Highest alpha the frame step applies. [Limit: 0..1]
  static constexpr float kMaxAlpha = 0.4f;
  /// Rise time a hit starts, run down at power per second. [Units: s at power 1]
  static constexpr float kRiseTime = 0.5f;

  void OnFirstFrame() override;
  void OnFrame() override;
  void Damage(int damage);

 private:
  void SetAlpha(float alpha);

  float colorAlpha = 0;  // 0..kMaxAlpha
  float timer = 0;       // rise time left; below 0 between hits
};
