// Every bundled level on the bundled main scene: the character walks to each station in turn,
// aims there, walks on once the station's insects are dead, and the last station wins.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemies/insect.h"
#include "flow/korv_base_manager.h"
#include "base/global_variable.h"
#include "level/level_manager.h"
#include "platform/engine.h"
#include "platform/pathfinding.h"
#include "platform/prefs.h"
#include "player/fps_character.h"
#include "tests/frames.h"
#include "tests/main_scene.h"

using platform::Vector3;
using Pose = GlobalConstants::PoseMods;

namespace {

constexpr float kFrame = 1 / 60.0f;

struct BundledGame {
  // The listener is added before the scene loads, so warnings from the start-up count as problems
  // too. The level number is also stored first, so that it is there when the start-up runs.
  explicit BundledGame(int levelNumber) {
    engine.log().SetEcho(false);
    logging = engine.log().AddListener([this](platform::LogLevel level, std::string_view text) {
      // Anything that is not a plain line is a problem. A "stopped" line is kept as a time,
      // "death" is dropped, and the rest stay in order for comparison.
      if (level != platform::LogLevel::Line)
        problems.emplace_back(text);
      else if (text == "stopped")
        stops.push_back(engine.time().time);
      else if (text != "death")
        lines.emplace_back(text);
    });
    engine.Service<platform::PrefsStore>().SetInt("LastLevelIndex", levelNumber);
    test::LoadMainScene(engine);
  }

  void Step(int frames = 1) { test::StepFrames(engine, frames); }
  // Gives up quietly after 1200 frames, so the caller has to check the count itself.
  void StepUntilStopped(size_t count) {
    for (int i = 0; i < 1200 && stops.size() < count; ++i) Step();
  }

  platform::Engine engine;
  std::vector<std::string> lines, problems;
  std::vector<double> stops, departures;
  // Declared last so that it ends first, before the vectors its listener writes to and the engine.
  platform::Subscription logging;
};

TEST(BundledLevels, EachIsWalkedStationByStationToTheWinWithoutAWarning) {
  for (int number : {1, 2, 3}) {
    SCOPED_TRACE("level " + std::to_string(number));
    BundledGame game(number);
    game.Step();
    game.lines.clear();  // the start-up's own lines
    KorvBaseManager* manager = KorvBaseManager::Instance(game.engine);
    ASSERT_NE(manager, nullptr);
    manager->GetLastLevel(false);
    LevelManager* level = LevelManager::Current(game.engine);
    ASSERT_NE(level, nullptr);
    auto* character = game.engine.scene().FindFirst<FpsCharacter>();
    ASSERT_NE(character, nullptr);
    auto* walker = character->gameObject().GetComponent<platform::PathFollower>();
    platform::Subscription departing = character->onMove.AddListener(
        [&] { game.departures.push_back(game.engine.time().time); });
    EXPECT_THAT(game.lines, testing::ElementsAre("OnStart", "first", "Load Level"));
    const double loaded = game.engine.time().time;
    // The first leg is measured from the level's start point, later ones from where the character
    // really stood when it left.
    Vector3 from = level->fpsStartpos->position();
    for (size_t i = 0; i < level->stations.size(); ++i) {
      SCOPED_TRACE("station " + std::to_string(i));
      auto& station = level->stations[i];
      const Vector3 to = station.pointFps->position();
      game.StepUntilStopped(i + 1);
      ASSERT_EQ(game.stops.size(), i + 1);
      // Along the straight walkway at the walker's speed, up onto it at the start, 0.15 m short.
      const double setOff = i == 0 ? loaded + kFrame : game.departures.at(i - 1) + 0.2;
      // A first leg of 10 m counts as 10 - 0.15 + 0.22 = 10.07 m. Divided by the speed, it must
      // match the measured time within three frames, or 0.05 s.
      const double length = Vector3::Distance(from, to) - 0.15 + (i == 0 ? 0.22 : 0);
      EXPECT_NEAR(game.stops[i] - setOff, length / walker->speed, 3 * kFrame);
      // Sixty frames leave time to turn and take aim before the pose and the heading are checked.
      game.Step(60);
      EXPECT_EQ(GlobalVariable::poseMod(game.engine), Pose::Aim);
      EXPECT_NEAR(Vector3::Distance(character->transform().position(), to), 0, 0.4f);
      EXPECT_NEAR(character->transform().eulerAngles().y, station.pointFps->eulerAngles().y, 0.5f);
      // A copy, so the loop does not depend on the station's own list while the deaths are
      // handled. Entries can be null and are skipped.
      const auto insects = station.insects;
      for (const auto& insect : insects)
        if (insect) insect->Death(insect->transform().position());
      game.Step(2);
      if (i + 1 < level->stations.size()) {
        EXPECT_EQ(GlobalVariable::poseMod(game.engine), Pose::Move);
      }
      from = character->transform().position();
    }
    EXPECT_EQ(manager->gameState, KorvBaseManager::GameStates::Win);
    // The last station is won and not left, so there is one departure fewer than there are
    // stations; departure i - 1 therefore starts the leg to station i.
    EXPECT_EQ(game.departures.size(), level->stations.size() - 1);
    EXPECT_THAT(game.problems, testing::IsEmpty());
  }
}

}  // namespace
