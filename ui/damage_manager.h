#pragma once
// The player's health and the full-screen flash when a shot hits the player.

#include "platform/scene.h"
#include "platform/ui.h"

class DamageManager : public platform::Component {
 public:
  int maxHealth = 3;
  platform::Ref<platform::UiImage> damageEffect;
  float power = 1;
  int currentHealth = 0;

  /// Alpha, 0..1, a hit shows until the next frame step.
  static constexpr float kHitAlpha = 0.5f;
  /// Highest alpha, 0..1, the frame step applies.
  static constexpr float kMaxAlpha = 0.4f;
  /// Rise time a hit starts, in seconds at power 1, run down at power per second.
  static constexpr float kRiseTime = 0.5f;

  void OnFirstFrame() override;
  void OnFrame() override;
  void Damage(int damage);

 private:
  void SetAlpha(float alpha);

  float colorAlpha = 0;  // 0..kMaxAlpha
  float timer = 0;       // rise time left; below 0 between hits
};
