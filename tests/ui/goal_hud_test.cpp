// The gameplay panel's goal on a bundled level of two stations: a pip for each rat of the
// station, lit while it lives, and a bar of the stations.

#include <gtest/gtest.h>

#include <vector>

#include "tests/enemies/bundled_level.h"
#include "ui/goal_hud.h"

namespace {

struct Shown {
  std::vector<platform::Color> pips, segments;
};

Shown Read(platform::Engine& engine) {
  GoalHud& hud = *engine.scene().FindFirst<GoalHud>();
  Shown shown;
  for (auto* t : hud.ratPips->transform().children())
    if (t->gameObject().activeSelf()) shown.pips.push_back(t->gameObject().GetComponent<platform::UiImage>()->color);
  for (auto* t : hud.stationBar->transform().children())
    if (t->gameObject().activeSelf())
      shown.segments.push_back(t->gameObject().GetComponent<platform::UiImage>()->color);
  return shown;
}

TEST(GoalHud, ThePipsCountTheStationsRatsLeftAndTheBarItsStations) {
  enemies_test::BundledLevel game(2);
  GoalHud& hud = *game.engine.scene().FindFirst<GoalHud>();
  game.Step();
  Shown start = Read(game.engine);
  ASSERT_EQ(start.pips.size(), 2u);
  EXPECT_EQ(start.pips, (std::vector{hud.livingColor, hud.livingColor}));
  EXPECT_EQ(start.segments, (std::vector{hud.currentColor, hud.aheadColor}));

  game.StationInsects().at(0)->GetHit(game.StationInsects().at(0)->transform().position());
  game.StepSeconds(0.1f);
  EXPECT_EQ(Read(game.engine).pips, (std::vector{hud.livingColor, hud.deadColor}));

  game.StationInsects().at(0)->GetHit(game.StationInsects().at(0)->transform().position());
  game.StepSeconds(1);  // past the wait before the walk on
  Shown next = Read(game.engine);
  EXPECT_EQ(next.segments, (std::vector{hud.clearedColor, hud.currentColor}));
  EXPECT_EQ(next.pips.size(), 3u) << "the next station's rats";
}

}  // namespace
