/*
 * Runs DamageManager in a headless engine and checks how hits change the health and the alpha of a
 * red overlay image. The fixture connects the component to the overlay, and the tests call Damage
 * and read the alpha before or after stepping frames. A hit writes its flash at once and the
 * following frames replace it, so the order of hit, read and step decides which value a test sees.
 */
#include "ui/damage_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine.h"

namespace {

constexpr float kFrame = platform::Engine::kHeadlessDeltaTime;

class DamageTest : public testing::Test {
 protected:
  explicit DamageTest(int maxHealth = 3, float power = 2) {
    engine.log().SetEcho(false);
    platform::GameObject& player = engine.scene().CreateObject("Player");
    overlay = &engine.scene().CreateObject("Overlay").AddComponent<platform::UiImage>();
    overlay->color = {0.8f, 0, 0, 0};
    damage = &player.AddComponent<DamageManager>();
    damage->maxHealth = maxHealth;
    damage->power = power;
    damage->damageEffect = overlay;
    // The fields must be set before this first step. The tests then find currentHealth at 3, the
    // maxHealth given here, without setting it themselves.
    engine.Step(kFrame);
  }
  float Alpha() const { return overlay->color.a; }
  // Steps frames and returns the highest alpha they applied.
  float StepPeak(int frames) {
    float peak = 0;
    for (int i = 0; i < frames; ++i) {
      engine.Step(kFrame);
      peak = std::max(peak, Alpha());
    }
    return peak;
  }

  platform::Engine engine;
  platform::UiImage* overlay = nullptr;
  DamageManager* damage = nullptr;
};

TEST_F(DamageTest, OneHitFlashesRisesToAQuarterAndFadesOut) {
  EXPECT_EQ(damage->currentHealth, 3);
  damage->Damage(1);
  EXPECT_EQ(Alpha(), DamageManager::kHitAlpha);
  EXPECT_EQ(damage->currentHealth, 2);
  engine.Step(kFrame);
  EXPECT_FLOAT_EQ(Alpha(), kFrame * damage->power) << "the first step replaces the hit's flash";
  // The rise lasts 0.5 / power = 0.25 s and adds about a quarter; the fall takes as long again.
  float peak = StepPeak(15);
  EXPECT_NEAR(peak, 0.25f, 0.02f);
  EXPECT_FLOAT_EQ(peak, Alpha()) << "the peak is at the end of the rise";
  // The fall takes about 15 frames, so 8 frames in the overlay is still visible and 18 frames in
  // it is gone.
  StepPeak(8);
  EXPECT_GT(Alpha(), 0);
  StepPeak(10);
  EXPECT_EQ(Alpha(), 0);
  EXPECT_FLOAT_EQ(overlay->color.r, 0.8f) << "only the alpha changes";
}

TEST_F(DamageTest, SteadyFireReachesTheCapAndPauseHoldsIt) {
  // Six hits would use up the fixture's 3 points halfway, and the later hits would no longer
  // flash.
  damage->currentHealth = 100;
  float peak = 0;
  for (int i = 0; i < 6; ++i) {  // a hit every 0.1 s
    damage->Damage(1);
    peak = std::max(peak, StepPeak(6));
  }
  EXPECT_EQ(peak, DamageManager::kMaxAlpha);
  float held = Alpha();
  engine.time().timeScale = 0;
  StepPeak(30);
  EXPECT_EQ(Alpha(), held);
}

TEST_F(DamageTest, HitsStopCountingOnceHealthIsGone) {
  for (int i = 0; i < 3; ++i) damage->Damage(1);
  EXPECT_EQ(damage->currentHealth, 0);
  // Two seconds let the fade run out, so an alpha above 0 after the next hit could only come from
  // that hit.
  StepPeak(120);
  ASSERT_EQ(Alpha(), 0);
  damage->Damage(1);
  EXPECT_EQ(Alpha(), 0) << "no flash";
  EXPECT_EQ(damage->currentHealth, 0);
  damage->currentHealth = 1;
  damage->Damage(5);
  EXPECT_EQ(damage->currentHealth, -4) << "a hit bigger than what is left goes below zero";
}

}  // namespace
