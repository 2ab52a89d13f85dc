/*
 * Steps a headless scene to check the frame-rate text at normal speed, during a pause and after
 * it, and the application settings applied at start-up. Counter builds the scene and then points
 * the hub at a text of its own, which the tests read after stepping frames.
 */
#include "flow/game_controller.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/flow/game_scene.h"

namespace {

using game_test::GameScene;

struct Counter {
  Counter() {
    game.Start();
    text = &game.engine.scene().CreateObject("Fps").AddComponent<platform::UiText>();
    game.hub->fpsText = text;
  }
  // Needs a text that already holds a number: on an empty one substr throws. stoi stops at the
  // first non-digit, so a fraction would go unnoticed here.
  int Shown() const { return std::stoi(text->text.substr(std::string("FPS: ").size())); }

  GameScene game;
  platform::UiText* text = nullptr;
};

TEST(FrameCounter, StartsAtTheTrueRate) {
  Counter c;
  c.game.Step();
  EXPECT_EQ(c.text->text, "FPS: 60");
  c.game.Step(200);
  EXPECT_EQ(c.text->text, "FPS: 60");
  EXPECT_NEAR(c.game.hub->deltaTime, 1.0f / 60, 1e-6);
}

TEST(FrameCounter, RisesWhilePausedToAWholeNumberCapAndRecoversOverTensOfFrames) {
  Counter c;
  c.game.Step(200);
  c.game.engine.time().timeScale = 0;
  int last = c.Shown();
  // Ten seconds of pause: far past the point where the average underflows.
  for (int i = 0; i < 600; ++i) {
    c.game.Step();
    // Rebuilding the text from the parsed number proves that it has no fraction or other tail.
    ASSERT_EQ(c.text->text, "FPS: " + std::to_string(c.Shown())) << "frame " << i;
    // The first 20 paused frames must each raise the number; later ones may hold it at the cap.
    EXPECT_TRUE(i < 20 ? c.Shown() > last : c.Shown() >= last) << c.Shown() << " after " << last;
    EXPECT_LE(c.Shown(), 999);
    last = c.Shown();
  }
  EXPECT_EQ(c.text->text, "FPS: 999");
  c.game.engine.time().timeScale = 1;
  c.game.Step(10);
  EXPECT_GT(c.Shown(), 70);
  EXPECT_LT(c.Shown(), 999);
  c.game.Step(100);
  EXPECT_NEAR(c.Shown(), 60, 1);
}

TEST(FrameCounter, PausedFromTheStartShowsNothingAndAMissingTextIsReportedOnce) {
  Counter c;
  c.game.engine.time().timeScale = 0;
  c.game.Step(3);
  EXPECT_EQ(c.text->text, "");
  c.game.hub->fpsText.reset();
  c.game.Step(5);
  // Five frames without a text give one error, not five.
  EXPECT_EQ(c.game.Events("error"), std::vector<std::string>{"GameController: fpsText is not set"});
}

TEST(SceneHub, AppliesThePlatformSettings) {
  GameScene game({.withManager = false});
  game.Start();
  EXPECT_EQ(game.engine.app().vSyncCount, 0);
  EXPECT_EQ(game.engine.app().targetFrameRate, 60);
  EXPECT_FALSE(game.engine.app().multiTouchEnabled);
  EXPECT_EQ(GameController::Instance(game.engine), game.hub);
}

}  // namespace
