// The first play's ghost finger on the bundled game: when it shows, where, once, and that it
// changes nothing of the play.

#include "player/ghost_finger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/game_session.h"
#include "base/names.h"
#include "base/scene_hub.h"
#include "enemies/insect.h"
#include "level/level_manager.h"
#include "platform/camera.h"
#include "platform/prefs.h"
#include "tests/app/scripted_game.h"

namespace {

// The bundled game on a level, with the lesson allowed or not, played for a few seconds.
struct Lesson : test::ScriptedGame {
  Lesson(int level, bool allowed, const std::string& script = "")
      : ScriptedGame({platform::BundledDataFolder()}, level, script) {
    GameSession::Of(engine).showGhostFinger = allowed;
    ghost = engine.scene().FindFirst<GhostFinger>();
  }
  // Runs until `seconds`, counting the frames the finger shows and how near its point comes to
  // the rat it shows.
  void Watch(double seconds) {
    while (engine.time().time < seconds - 1e-6) {
      RunUntil(engine.time().time + test::kFrame);
      platform::UiRect* finger = ghost ? ghost->finger.get() : nullptr;
      if (!finger || !finger->gameObject().activeSelf()) continue;
      ++shownFrames;
      lastShown = engine.time().frameCount;
      const GlobalConstants::Station* station = CurrentStation(engine);
      Insect* rat = station && !station->insects.empty() ? station->insects[0].get() : nullptr;
      platform::Camera* camera = SceneHub::Instance(engine)->mainCamera.get();
      if (!rat || !camera) continue;
      const platform::Vector3 at = camera->WorldToScreenPoint(rat->transform().position());
      const platform::Vector3 point = finger->transform().position();
      nearest = std::min(nearest, std::hypot(point.x - at.x, point.y - at.y));
    }
  }
  // Writes of the flag by the game, after the test's own at frame 0.
  int StoredTimes() const {
    int times = 0;
    for (const test::TracedEvent& e : events) times += e.frame > 0 && e.what == "prefs: isGhostFingerShown=1";
    return times;
  }

  GhostFinger* ghost = nullptr;
  int shownFrames = 0;
  int64_t lastShown = -1;
  float nearest = 1e9f;  // [Units: px]
};

TEST(GhostFinger, ShowsOnceOnTheFirstPlayOfLevelOneOverARat) {
  struct Case {
    const char* what;
    int level;
    bool allowed;
    int stored;  // the preference before the run; -1: absent
    bool shows;
  } cases[] = {
      {"the first play", 1, true, -1, true}, {"a run no person plays", 1, false, -1, false},
      {"another level", 2, true, -1, false}, {"already seen", 1, true, 1, false},
      {"a damaged store", 1, true, 7, true},
  };
  for (const Case& c : cases) {
    Lesson run(c.level, c.allowed);
    ASSERT_TRUE(run.ghost) << c.what;
    if (c.stored >= 0) run.engine.Service<platform::PrefsStore>().SetInt(names::pref::kIsGhostFingerShown, c.stored);
    run.Watch(12);
    EXPECT_EQ(run.shownFrames > 0, c.shows) << c.what;
    EXPECT_EQ(run.StoredTimes(), c.shows ? 1 : 0) << c.what;
    if (!c.shows) continue;
    // Two cycles of 2.6 s, each shown for 2.25 s.
    EXPECT_NEAR(run.shownFrames * test::kFrame, 4.5, 0.2) << c.what;
    EXPECT_LT(run.nearest, 30) << c.what << ": it comes onto the rat";
    // Once: a second play of the level shows nothing.
    KorvBaseManager::Instance(run.engine)->GetLastLevel(false);
    const int before = run.shownFrames;
    run.Watch(24);
    EXPECT_EQ(run.shownFrames, before) << c.what;
  }
}

TEST(GhostFinger, APressOfThePlayersOwnEndsIt) {
  Lesson run(1, true, "at 3.5 press 270 600\nat 3.6 release\n");
  run.Watch(8);
  ASSERT_GT(run.shownFrames, 0);
  EXPECT_NEAR(run.lastShown * test::kFrame, 3.5, 0.05);
}

// The lesson only shows: the play with it is the play without it, but for its stored flag.
TEST(GhostFinger, ChangesNothingOfThePlay) {
  const std::string script = "at 4 press 270 500\nat 4.1 move 270 440\nat 4.6 release\n";
  std::vector<std::string> runs[2];
  for (bool allowed : {false, true}) {
    Lesson run(1, allowed, script);
    run.Watch(9);
    for (const test::TracedEvent& e : run.events)
      if (e.what != "prefs: isGhostFingerShown=1") runs[allowed].push_back(std::to_string(e.frame) + " " + e.what);
  }
  EXPECT_EQ(runs[true], runs[false]);
  EXPECT_GT(runs[false].size(), 20u);
}

}  // namespace
