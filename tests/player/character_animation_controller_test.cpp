/*
 * Checks how the character's clips are started, restarted and faded, on a controller whose three
 * clips have known lengths. Each test builds its own rig, plays a clip and reads the current state
 * or the weight of the hand layer, stepping the game scene where time matters. The expected
 * numbers follow from the clip lengths and the default fade of 0.15 s.
 */
#include "player/character_animation_controller.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/flow/game_scene.h"

using platform::AnimationTransition;
using platform::FadeMode;

namespace {

// The clip carries a length and nothing else, which is enough for the durations checked below.
AnimationTransition Transition(float length) {
  auto clip = std::make_shared<platform::AnimationClip>();
  clip->length = length;
  AnimationTransition transition;
  transition.clip = clip;
  return transition;
}

// The game's character with its controller; idle 1 s, draw 0.5 s, reload 0.6 s.
struct Controller {
  Controller() {
    game.Start();
    cac = game.animations;
    cac->idle = Transition(1);
    cac->draw = Transition(0.5f);
    cac->reload = Transition(0.6f);
  }
  platform::AnimationLayer& hands() { return game.model->Layer(1); }

  game_test::GameScene game;
  CharacterAnimationController* cac = nullptr;
};

TEST(CharacterAnimation, FadesTakeTheDefaultsOnlyForMinusOneAndNone) {
  struct Case {
    float fade;
    FadeMode mode;
    float weightAfterAFrame;  // of the new state, fading in from an idle at full weight
  };
  const Case cases[] = {
      {-1, FadeMode::None, (1 / 60.0f) / 0.15f},  // 0.15 s, fixed duration
      {0, FadeMode::None, 1},                     // at once
      {0.3f, FadeMode::None, (1 / 60.0f) / 0.3f},
  };
  // After one frame the default fade gives about 0.11 and the 0.3 s fade about 0.056, so a
  // tolerance of 0.02 still tells them apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade);
    Controller rig;
    rig.cac->PlayAnimation(rig.cac->idle, 0, FadeMode::None);
    rig.game.Step();
    rig.cac->PlayAnimation(rig.cac->draw, c.fade, c.mode);
    rig.game.Step();
    EXPECT_NEAR(rig.cac->currentState->weight(), c.weightAfterAFrame, 0.02f);
  }
}

TEST(CharacterAnimation, EveryPlayRestartsTheClipAndReturnsItsDuration) {
  Controller rig;
  rig.cac->Draw();
  rig.game.StepSeconds(0.3f);
  EXPECT_GT(rig.cac->currentState->time(), 0.25f);
  rig.cac->Draw();
  EXPECT_EQ(rig.cac->currentState->time(), 0);
  EXPECT_FLOAT_EQ(rig.cac->PlayAnimation(rig.cac->idle, -1, FadeMode::None), 1);
  EXPECT_EQ(rig.cac->currentClip.clip, rig.cac->idle.clip);
}

TEST(CharacterAnimation, AHandAnimationShowsForOneRunThenFadesOut) {
  Controller rig;
  // Starts from zero, so that the full weight below has to come from Reload.
  rig.hands().SetWeight(0);
  EXPECT_FLOAT_EQ(rig.cac->Reload(), 0.6f);
  EXPECT_EQ(rig.cac->currentClip.clip, rig.cac->reload.clip);
  EXPECT_EQ(rig.hands().weight(), 1);
  // A second one 0.2 s later postpones the fade-out to its own end.
  rig.game.StepSeconds(0.2f);
  // Played at 0.2 s, this moves the end from 0.6 s to 0.8 s: the layer is still full at 0.75 s,
  // fading at 0.95 s and gone at 1.15 s.
  rig.cac->Reload();
  rig.game.StepSeconds(0.55f);
  EXPECT_EQ(rig.hands().weight(), 1);
  rig.game.StepSeconds(0.2f);
  EXPECT_GT(rig.hands().weight(), 0);
  EXPECT_LT(rig.hands().weight(), 1);
  rig.game.StepSeconds(0.2f);
  EXPECT_EQ(rig.hands().weight(), 0);
}

TEST(CharacterAnimation, OutOfAmmoPlaysIdleAndFlagsTheCharacter) {
  Controller rig;
  EXPECT_FLOAT_EQ(rig.cac->OutOfAmmo(), 1);
  EXPECT_TRUE(rig.game.character->isOutOfAmmo);
  EXPECT_EQ(rig.cac->currentClip.clip, rig.cac->idle.clip);
}

}  // namespace
