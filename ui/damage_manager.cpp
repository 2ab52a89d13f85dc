/*
 * Counts the player's health down and flashes an overlay by changing its alpha. Damage shows a
 * first flash and restarts a timer; OnFrame then raises the alpha while the timer runs, lets it
 * fall afterwards, and writes it to the image.
 */
#include "ui/damage_manager.h"

#include "base/data_limits.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/registry.h"

// Health is 0 until this runs, so Damage ignores earlier hits.
void DamageManager::OnFirstFrame() { currentHealth = maxHealth; }

void DamageManager::Damage(int damage) {
  // A hit may take health below 0: 1 less 3 leaves -2. Later hits neither count nor flash.
  if (currentHealth <= 0) return;
  timer = kRiseTime;
  currentHealth -= damage;
  // Written to the image only; colorAlpha is untouched, so the next OnFrame replaces this value.
  SetAlpha(kHitAlpha);
}

void DamageManager::OnFrame() {
  float dt = engine().time().deltaTime;
  // The rise rate shrinks with the time left, so one hit adds about a quarter whatever the power.
  if (timer > 0)
    colorAlpha += dt * power * (2 * timer);
  else
    colorAlpha -= dt * power;
  // At power 1 the rise lasts 0.5 s, at power 2 only 0.25 s, and both add about 0.5 * 0.5 = 0.25.
  timer -= dt * power;
  colorAlpha = platform::Clamp(colorAlpha, 0.0f, kMaxAlpha);
  SetAlpha(colorAlpha);
}

void DamageManager::SetAlpha(float alpha) {
  if (platform::UiImage* image = damageEffect.get()) image->color.a = alpha;
}

SLING_COMPONENT(DamageManager) {
  type.Field("maxHealth", &DamageManager::maxHealth,
             {.units = "hits", .limit = CountLimit(), .meaning = "health at the start"})
      .Field("damageEffect", &DamageManager::damageEffect,
             {.meaning = "the overlay; only its alpha changes, its colour stays as authored"})
      .Field("power", &DamageManager::power,
             {.units = "1/s",
              .limit = platform::Above(0),
              .meaning = "speed of the flash: its rise, its fall and its timer"})
      .Field("currentHealth", &DamageManager::currentHealth,
             {.meaning = "health left, set to maxHealth on the first frame; hits stop counting at 0 or below"})
      .Operation("Damage", &DamageManager::Damage);
}
