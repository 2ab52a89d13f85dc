// The bundled interface in a game: the fail panel's words.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/scripted_game.h"
#include "ui/ui_manager.h"

namespace {

using testing::ElementsAreArray;
using testing::StartsWith;

struct BundledGame : test::ScriptedGame {
  BundledGame(int level, const std::string& script) : ScriptedGame({platform::BundledDataFolder()}, level, script) {
    ui = UIManager::Instance(engine);
  }
  std::vector<std::string> ActivePanels() const {
    std::vector<std::string> out;
    for (auto* panel : {&ui->startPanel, &ui->gameplayPanel, &ui->winPanel, &ui->failPanel, &ui->pausePanel})
      if ((*panel)->activeSelf()) out.push_back((*panel)->name);
    return out;
  }
  UIManager* ui = nullptr;
};

// Six stones thrown at once from 1 s on: the last one fails the level.
std::string ThrowEveryStone() {
  std::string script;
  for (int shot = 0; shot < 6; ++shot) script += "at " + std::to_string(1.0 + 0.05 * shot) + " call Gun.Shoot\n";
  return script;
}

TEST(FailPanel, SaysWhatFailedTheLevel) {
  struct Case {
    const char* what;
    int level;
    std::string script;
    const char* words;
  } cases[] = {
      {"a failure that names no cause", 1, "at 1.0 call KorvBaseManager.FailState\n", "The rats got away."},
      {"the fuel can", 5, "at 1.0 call ExplosiveFail.Explode\n", "A fuel can went off!"},
      {"the last stone", 1, ThrowEveryStone(), "Out of stones!"},
      // The last stone ended the attempt; the can that goes off after it changes nothing.
      {"the can after the last stone", 5, ThrowEveryStone() + "at 1.6 call ExplosiveFail.Explode\n",
       "Out of stones!"},
  };
  for (const Case& c : cases) {
    BundledGame game(c.level, c.script);
    game.RunUntil(4.0);
    EXPECT_THAT(game.ActivePanels(), ElementsAreArray({"FailPanel"})) << c.what;
    ASSERT_TRUE(game.ui->failCauseText) << c.what;
    EXPECT_THAT(game.ui->failCauseText->text, StartsWith(c.words)) << c.what;
    EXPECT_THAT(game.Problems(), testing::IsEmpty()) << c.what;
  }
}

}  // namespace
