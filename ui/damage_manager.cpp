#include "ui/damage_manager.h"

#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/registry.h"

void DamageManager::OnFirstFrame() { currentHealth = maxHealth; }

void DamageManager::Damage(int damage) {
  if (currentHealth <= 0) return;
  timer = kRiseTime;
  currentHealth -= damage;
  SetAlpha(kHitAlpha);
}

void DamageManager::OnFrame() {
  float dt = engine().time().deltaTime;
  // The rise rate shrinks with the time left, so one hit adds about a quarter whatever the power.
  if (timer > 0)
    colorAlpha += dt * power * (2 * timer);
  else
    colorAlpha -= dt * power;
  timer -= dt * power;
  colorAlpha = platform::Clamp(colorAlpha, 0.0f, kMaxAlpha);
  SetAlpha(colorAlpha);
}

void DamageManager::SetAlpha(float alpha) {
  if (platform::UiImage* image = damageEffect.get()) image->color.a = alpha;
}

SLING_COMPONENT(DamageManager) {
  type.Field("maxHealth", &DamageManager::maxHealth, {.limit = platform::AtLeast(1)})
      .Field("damageEffect", &DamageManager::damageEffect)
      .Field("power", &DamageManager::power, {.limit = platform::Above(0)})
      .Field("currentHealth", &DamageManager::currentHealth)
      .Operation("Damage", &DamageManager::Damage);
}
