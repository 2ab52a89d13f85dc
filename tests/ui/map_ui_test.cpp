/*
 * Checks how the map lays out a level's group of five and reveals the current slot. Build puts a
 * map of hand-made slots into a started game, and OpenMenu, which needs that game, stores a level
 * number and opens the menu through the manager. The tests then compare the log lines of that
 * opening and the scale, colours and enabled flags of the slots as frames go by.
 */
#include "ui/map_ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/flow/game_scene.h"

namespace {

using game_test::GameScene;
using platform::Color;
using platform::Vector3;
using testing::ElementsAreArray;
using Strings = std::vector<std::string>;

// The main scene with a map of `slots` slots, each a root with its two pictures and its label.
class MapTest : public testing::Test {
 protected:
  void Build(int slots) {
    game.AddLevels({1});
    game.Start();
    game.Step();
    auto& scene = game.engine.scene();
    GameObject& root = scene.CreateObject("Map");
    // The root is off while its list is filled, so the map first becomes active with its slots in
    // place.
    root.SetActive(false);
    map = &root.AddComponent<MapUI>();
    for (int i = 0; i < slots; ++i) {
      GameObject& slot = scene.CreateObject("Slot" + std::to_string(i), &root.transform());
      auto child = [&](const char* name) { return &scene.CreateObject(name, &slot.transform()); };
      map->levelImagesList.push_back({&slot.transform(), &child("Unlocked")->AddComponent<platform::UiImage>(),
                                      &child("Label")->AddComponent<platform::UiText>(),
                                      &child("Locked")->AddComponent<platform::UiImage>()});
    }
    root.SetActive(true);
  }

  // Opens the menu with that level stored and returns the map's log lines.
  Strings OpenMenu(int level) {
    KorvBaseManager::currentLevelIndex(game.engine) = level;
    game.ClearTrace();
    game.manager->GetLastLevel(true);
    return game.Events("log");
  }

  GameScene game;
  MapUI* map = nullptr;
  using GameObject = platform::GameObject;
};

struct SlotCase {
  int level;
  Strings lines;
  std::string labels;  // the slots' labels, in order
};

TEST_F(MapTest, LaysOutGroupsOfFiveAndRevealsTheCurrentSlot) {
  Build(5);
  // The first line is the slot's index within its group, then comes one line per slot: c before
  // the current one, b at it, a after it. Level 13 is the third of the group 11 to 15, so index 2
  // and c, c, b, a, a.
  for (const SlotCase& c : {
           SlotCase{1, {"currentLevelIndex: 0", "b", "a", "a", "a", "a"}, "1 2 3 4 5"},
           SlotCase{5, {"currentLevelIndex: 4", "c", "c", "c", "c", "b"}, "1 2 3 4 5"},
           SlotCase{6, {"currentLevelIndex: 0", "b", "a", "a", "a", "a"}, "6 7 8 9 10"},
           SlotCase{13, {"currentLevelIndex: 2", "c", "c", "b", "a", "a"}, "11 12 13 14 15"},
           // A stored number of 0 or below still names a slot of the row.
           SlotCase{0, {"currentLevelIndex: 4", "c", "c", "c", "c", "b"}, "-4 -3 -2 -1 0"},
           SlotCase{-3, {"currentLevelIndex: 1", "c", "b", "a", "a", "a"}, "-4 -3 -2 -1 0"},
       }) {
    EXPECT_THAT(OpenMenu(c.level), ElementsAreArray(c.lines)) << c.level;
    std::string labels;
    for (const auto& s : map->levelImagesList) labels += (labels.empty() ? "" : " ") + s.levelText->text;
    EXPECT_EQ(labels, c.labels) << c.level;
    int current = MapUI::SlotOf(c.level);
    auto& slot = map->levelImagesList[current];
    EXPECT_EQ(slot.levelTransform->localScale(), Vector3::zero());
    EXPECT_EQ(slot.unlockedImage->color.a, 0);
    for (int i = 0; i < 5; ++i) {
      auto& s = map->levelImagesList[i];
      EXPECT_EQ(s.lockedImage->enabled(), i > current) << c.level << " slot " << i;
      EXPECT_EQ(s.unlockedImage->enabled(), i <= current) << c.level << " slot " << i;
      EXPECT_EQ(s.levelText->enabled(), i <= current) << c.level << " slot " << i;
    }
    game.ClearTrace();
    // The reveal's length in frames at 60 a second, and one more so that rounding can't leave it a
    // frame short.
    game.Step(static_cast<int>(MapUI::kRevealDuration * 60) + 1);
    EXPECT_THAT(game.Events("log"), ElementsAreArray({"Level Activated"}));
    EXPECT_EQ(slot.levelTransform->localScale(), Vector3::one());
    EXPECT_EQ(slot.unlockedImage->color, Color::white());
    EXPECT_EQ(slot.levelText->color, Color::white());
  }
  // The ends of the int range must give a slot too: 2147483647 is the second of its group, and
  // -2147483648, counted in fives the same way, also lands on index 1.
  EXPECT_EQ(MapUI::SlotOf(std::numeric_limits<int>::min()), 1);
  EXPECT_EQ(MapUI::SlotOf(std::numeric_limits<int>::max()), 1);
}

TEST_F(MapTest, ASecondMenuWithinTheRevealStartsItAfresh) {
  Build(5);
  OpenMenu(3);
  game.Step(10);
  auto& slot = map->levelImagesList[2];
  ASSERT_GT(slot.levelTransform->localScale().x, 0);
  Strings lines = OpenMenu(3);
  EXPECT_EQ(slot.levelTransform->localScale(), Vector3::zero());
  EXPECT_EQ(slot.unlockedImage->color.a, 0);
  // OpenMenu cleared the log, so the count covers what came after the second opening. The first
  // reveal, cut off after 10 frames, must not report an end of its own as well.
  game.Step(60);
  Strings after = game.Events("log");
  EXPECT_EQ(std::count(after.begin(), after.end(), "Level Activated"), 1);
}

TEST_F(MapTest, AMapOfFewerThanFiveSlotsIsReportedAndKeepsInRange) {
  Build(3);
  Strings lines = OpenMenu(5);
  // Level 5 belongs in slot 4, which a map of three doesn't have: the three slots are laid out as
  // passed ones, and no reveal comes to its end.
  EXPECT_THAT(lines, ElementsAreArray({"currentLevelIndex: 4", "c", "c", "c"}));
  EXPECT_THAT(game.Events("error"), ElementsAreArray({"MapUI: levelImagesList holds 3 slots; the map needs 5"}));
  game.Step(60);
  EXPECT_THAT(game.Events("log"), testing::Not(testing::Contains("Level Activated")));
}

}  // namespace
