// Aiming and throwing on the bundled main scene and level 1, driven by scripts as a headless
// run is, and read back from the run's trace.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/scripted_game.h"
#include "enemies/insect.h"
#include "flow/korv_base_manager.h"
#include "base/global_variable.h"
#include "level/level_manager.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/trace.h"
#include "player/camera_controller.h"
#include "player/fps_character.h"
#include "platform/render.h"
#include "ui/hit_popups.h"
#include "ui/ui_elements.h"
#include "weapon/bullet_controller.h"
#include "weapon/gun.h"
#include "weapon/sling_crosshair.h"

namespace {

using test::kFrame;
using test::TracedEvent;

// The bundled game at level 1, started from the menu's Play button at 0.5 s; the rest of the
// script follows. The character stands at the first station and aims from about 3 s on.
struct ScriptedRun : test::ScriptedGame {
  explicit ScriptedRun(const std::string& script) : ScriptedGame({platform::BundledDataFolder()}, 1, script) {
    character = engine.scene().FindFirst<FpsCharacter>();
    gun = engine.scene().FindFirst<Gun>();
    pressing = character->mouseDown.AddListener([this] { presses.push_back(engine.time().frameCount); });
  }
  // The sounds played from frame `from` to frame `to`, by name, in order.
  std::vector<std::string> SoundsFrom(int64_t from, int64_t to = std::numeric_limits<int64_t>::max()) const {
    std::vector<std::string> out;
    for (const TracedEvent& e : events)
      if (e.frame >= from && e.frame <= to && e.what.starts_with("sound: ")) out.push_back(e.what.substr(7));
    return out;
  }
  // Puts the first station's scripted rat, which stands still until about 5.5 s, where the
  // sling aims now, so that the next shot strikes it.
  Insect* RatInTheLineOfFire() {
    LevelManager* level = LevelManager::Current(engine);
    if (!level || level->stations.empty() || level->stations[0].insects.size() < 3) return nullptr;
    Insect* rat = level->stations[0].insects[2].get();
    if (rat) rat->agent->Warp(gun->aimPoint());
    return rat;
  }

  std::vector<int64_t> presses;  // the accepted presses [Units: frames]
  FpsCharacter* character = nullptr;
  Gun* gun = nullptr;
  platform::Subscription pressing;
};

// Frames from an accepted press to the shot of a hold that runs out: the countdown sums the
// frame times as floats, the press's own frame included.
int64_t FramesToTimeOut(float limit) {
  float left = limit;
  int64_t frames = 0;
  bool trembling = false;
  for (;;) {
    left -= kFrame;
    if (!trembling && left < limit / 1.75f)
      trembling = true;
    else if (left <= 0)
      return frames;
    ++frames;
  }
}

TEST(AimAndThrowRun, AHeldPressFiresByItselfAtTheHoldLimitAndItsReleaseDoesNothing) {
  ScriptedRun run("at 4 press 270 500\nat 12 release\n");
  run.RunUntil(13);
  ASSERT_EQ(run.presses.size(), 1u);
  int64_t shot = run.presses[0] + FramesToTimeOut(run.character->holdingDurationLimit);
  EXPECT_EQ(run.FramesOf("log: _currentBulletCount: 5"), std::vector<int64_t>{shot});
  EXPECT_EQ(run.FramesOf("haptic"), std::vector<int64_t>{shot});
  EXPECT_EQ(run.gun->currentBulletCount(), 5);  // the release at 12 s threw nothing
  // One tremble; the stone may still strike a rat that has roamed into its way, but the sling
  // stays silent after its shot.
  EXPECT_EQ(run.SoundsFrom(run.presses[0], shot),
            (std::vector<std::string>{"sounds/draw", "sounds/hold", "sounds/release"}));
  EXPECT_EQ(run.FramesOf("sound: sounds/release"), std::vector<int64_t>{shot});
  EXPECT_EQ(run.Problems(), std::vector<std::string>{});
}

TEST(AimAndThrowRun, APressInTheShootingDelayIsIgnoredAndOneJustAfterItIsTaken) {
  // Shot at 4.5 s; the delay lasts to 5.5 s.
  ScriptedRun run(
      "at 4 press 270 500\nat 4.5 release\n"
      "at 5.2 press 270 500\nat 5.4 release\n"
      "at 5.6 press 270 500\nat 5.8 release\n");
  run.RunUntil(6.5);
  EXPECT_EQ(run.presses.size(), 2u);
  ASSERT_EQ(run.FramesOf("haptic").size(), 2u);
  EXPECT_EQ(run.FramesOf("haptic")[0], run.FramesOf("log: _currentBulletCount: 5")[0]);
  EXPECT_EQ(run.FramesOf("haptic")[1], run.FramesOf("log: _currentBulletCount: 4")[0]);
  EXPECT_NEAR(run.FramesOf("haptic")[1] * kFrame, 5.8, 0.02);
}

TEST(AimAndThrowRun, EveryShotPulsesOnceAndTheLastFailsTheLevelThenItsPanelFollows) {
  // The first drag lifts the aim into the sky, so that no shot ends the level by a win.
  std::string script = "at 4 press 270 300\nat 4.1 move 270 500\nat 4.2 move 270 900\nat 4.6 release\n";
  for (int shot = 1; shot < 6; ++shot) {
    double at = 4.6 + 1.6 * shot;  // each press 1.2 s after the last shot, past its delay
    script += "at " + std::to_string(at - 0.4) + " press 270 500\nat " + std::to_string(at) + " release\n";
  }
  ScriptedRun run(script);
  run.RunUntil(15.5);
  EXPECT_EQ(run.FramesOf("haptic").size(), 6u);
  EXPECT_EQ(run.gun->currentBulletCount(), 0);
  std::vector<std::string> ending;
  int64_t failed = 0;
  for (const TracedEvent& e : run.events) {
    if (e.what == "log: FAILED!" && !failed) failed = e.frame;
    if (failed &&
        (e.what == "log: FAILED!" || e.what == "analytics: fail" || e.what == "state: Fail" || e.what == "panel: fail"))
      ending.push_back(e.what);
  }
  EXPECT_EQ(ending, (std::vector<std::string>{"log: FAILED!", "analytics: fail", "state: Fail", "panel: fail"}));
  EXPECT_EQ(failed, run.FramesOf("haptic").back());
  ASSERT_EQ(run.FramesOf("panel: fail").size(), 1u);
  EXPECT_NEAR((run.FramesOf("panel: fail")[0] - failed) * kFrame, 2, 0.02);
}

// A press at 4 s dragged down aims at the floor a few metres ahead; the rat is put there.
const std::string kShotAtTheFloor = "at 4 press 270 500\nat 4.1 move 270 440\nat 4.6 release\n";

TEST(AimAndThrowRun, AShotOnARatSoundsTheDrawTheReleaseTheHitAndItsDeathInOrder) {
  ScriptedRun run(kShotAtTheFloor);
  run.RunUntil(4.5);
  const int64_t pressed = run.presses.at(0);
  Insect* rat = run.RatInTheLineOfFire();
  ASSERT_NE(rat, nullptr);
  run.RunUntil(6);
  ASSERT_EQ(run.FramesOf("log: death").size(), 1u) << "the stone missed the rat";  // and it is gone now
  // The stone finds the rat's head: the headshot rings over the hit.
  EXPECT_EQ(run.SoundsFrom(pressed), (std::vector<std::string>{"sounds/draw", "sounds/release", "sounds/headshot",
                                                               "sounds/hit", "sounds/squeak"}));
  EXPECT_EQ(run.FramesOf("sound: sounds/release"), run.FramesOf("haptic"));  // the shot's own frame
  EXPECT_EQ(run.Problems(), std::vector<std::string>{});                     // no audio device is no problem
}

// The effects a run starts, with where they started.
struct Effect {
  std::string name;
  platform::Vector3 position;
};

TEST(AimAndThrowRun, AHeadshotBleedsAtTheRatsHeadAndPopsUpOverItWhileTheViewHoldsAndKicks) {
  ScriptedRun run(kShotAtTheFloor);
  std::vector<Effect> effects;
  platform::Vector3 head;
  platform::Ref<Insect> struck;
  platform::Subscription listening = run.engine.Service<platform::Trace>().AddListener(
      [&](const platform::TraceEvent& e) {
        if (e.kind != "effect") return;
        const auto* at = std::get_if<platform::Vector3>(e.Find("position"));
        effects.push_back({e.Text("name"), at ? *at : platform::Vector3{}});
        // The rat is still there in the frame of its death.
        if (Insect* rat = struck.get())
          for (platform::Collider* c : rat->gameObject().GetComponentsInChildren<platform::Collider>())
            if (c->gameObject().name == "Head") head = c->bounds().center;
      });
  run.RunUntil(4.5);
  struck = run.RatInTheLineOfFire();
  ASSERT_TRUE(struck);
  while (run.FramesOf("log: Headshot!").empty() && run.engine.time().time < 6)
    run.RunUntil(run.engine.time().time + kFrame);
  ASSERT_EQ(run.FramesOf("log: Headshot!").size(), 1u) << "the stone missed the rat's head";
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].name, "Blood");
  EXPECT_LT(platform::Vector3::Distance(effects[0].position, head), 0.3f) << "the blood is not at the rat's head";
  std::vector<std::string> shown;
  for (const auto& popup : run.engine.scene().FindFirst<HitPopups>()->popups)
    if (popup->gameObject().activeSelf())
      shown.push_back(popup->gameObject().GetComponentsInChildren<platform::UiText>().back()->text);
  EXPECT_EQ(shown, std::vector<std::string>{"HEADSHOT!"});
  // Asked of the view, which a headless run never draws: still holding, the kick to come.
  auto& feel = run.engine.Service<platform::ViewFeel>();
  EXPECT_TRUE(feel.isHolding());
  EXPECT_GT(platform::Quaternion::Angle(platform::Quaternion::identity(), feel.kickRotation()), 0.5f);
}

TEST(AimAndThrowRun, AStoneOnTheFloorKnocksUpAPuffWhereItLands) {
  ScriptedRun run(kShotAtTheFloor);
  std::vector<platform::Vector3> puffs;
  platform::Vector3 stone;
  platform::Subscription listening = run.engine.Service<platform::Trace>().AddListener(
      [&](const platform::TraceEvent& e) {
        if (e.kind != "effect" || e.Text("name") != "Puff") return;
        puffs.push_back(*std::get_if<platform::Vector3>(e.Find("position")));
        if (auto* bullet = run.engine.scene().FindFirst<BulletController>()) stone = bullet->transform().position();
      });
  run.RunUntil(4.55);
  const platform::Vector3 aimed = run.gun->aimPoint();  // on the floor
  run.RunUntil(6);
  ASSERT_GE(puffs.size(), 1u) << "no puff where the stone met the floor";
  // The first where it came down, by the floor point it was thrown at; a stone moves up to
  // 0.4 m in a physics step.
  EXPECT_LT(platform::Vector3::Distance(puffs[0], aimed), 0.5f) << "the puff is not where the stone landed";
  EXPECT_LT(platform::Vector3::Distance(puffs[0], stone), 0.5f) << "the puff is not where the stone is";
  EXPECT_EQ(run.FramesOf("sound: sounds/knock").size(), puffs.size());
}

// The aim reads the timing: one tick and ring as the green window of a hold opens, and after the
// throw a ring of dots that fills back in until the sling takes a press again.
TEST(AimAndThrowRun, TheAimShowsTheGreenWindowOpeningAndTheShootingDelayFillingBackIn) {
  ScriptedRun run("at 4 press 270 500\nat 6 release\n");
  SlingCrosshair& crosshair = *run.engine.scene().FindFirst<SlingCrosshair>();
  platform::GameObject& ring = *run.engine.scene().Find("/UI/Crosshair/AimMarks/AimDot/Ready");
  int pulsing = 0;
  while (run.engine.time().time < 5.9) {
    run.RunUntil(run.engine.time().time + kFrame);
    pulsing += crosshair.greenPulse->gameObject().activeSelf();
    EXPECT_FALSE(ring.activeSelf()) << "the delay ring before any shot";
  }
  run.RunUntil(6.1);
  ASSERT_EQ(run.FramesOf("sound: sounds/tick").size(), 1u);
  EXPECT_NEAR(pulsing * kFrame, SlingCrosshair::kPulseTime, 2 * kFrame);
  const int64_t shot = run.FramesOf("haptic").at(0);
  auto lit = [&] {
    int n = 0;
    for (platform::UiImage* dot : ring.GetComponentsInChildren<platform::UiImage>()) n += dot->color.a > 0.5f;
    return n;
  };
  run.RunUntil(shot * kFrame + 0.5);
  EXPECT_TRUE(ring.activeSelf());
  EXPECT_EQ(lit(), 6) << "half the delay gone, half the ring";
  run.RunUntil(shot * kFrame + 1.05);
  EXPECT_FALSE(ring.activeSelf()) << "the sling is ready again";
}

// The start panel's switches, both turned off before the level: the same shot kills the rat in
// silence and without a pulse, and nothing complains. The choice is stored.
TEST(AimAndThrowRun, WithSoundAndVibrationSwitchedOffAShotPlaysNothingAndPulsesNothing) {
  ScriptedRun run("at 0.1 click /UI/StartPanel/Settings/Sound\nat 0.2 click /UI/StartPanel/Settings/Vibration\n" +
                  kShotAtTheFloor);
  run.RunUntil(0.3);
  const int64_t switched = run.engine.time().frameCount;
  EXPECT_EQ(run.SoundsFrom(run.FramesOf("log: Sounds on/off").at(0)), std::vector<std::string>{});
  run.RunUntil(4.5);
  Insect* rat = run.RatInTheLineOfFire();
  ASSERT_NE(rat, nullptr);
  run.RunUntil(6);
  ASSERT_EQ(run.FramesOf("log: death").size(), 1u) << "the stone missed the rat";  // and it is gone now
  EXPECT_EQ(run.SoundsFrom(switched), std::vector<std::string>{});
  EXPECT_EQ(run.FramesOf("haptic"), std::vector<int64_t>{});
  EXPECT_EQ(run.FramesOf("log: _currentBulletCount: 5").size(), 1u);  // the shot was thrown
  auto& prefs = run.engine.Service<platform::PrefsStore>();
  EXPECT_EQ(prefs.GetInt("isSoundMuted"), 1);
  EXPECT_EQ(prefs.GetInt("isVibrationOff"), 1);
  EXPECT_EQ(run.Problems(), std::vector<std::string>{});
}

TEST(AimAndThrowRun, ADragTurnsTheAimByTheSensitivityAndStopsAtTheLimits) {
  ScriptedRun run(
      "at 4 press 200 400\nat 4.05 move 240 400\nat 4.1 move 260 400\nat 4.15 move 260 430\nat 4.2 release\n"
      "at 6 press 270 100\nat 6.05 move 270 500\nat 6.1 move 270 900\nat 6.2 release\n");
  run.RunUntil(3.9);
  auto* aim = run.engine.scene().FindFirst<CameraController>();
  platform::Transform& follow = *aim->followObject;
  float pitch = CameraController::GetAngle(follow.localEulerAngles().x);
  float yaw = CameraController::GetAngle(follow.localEulerAngles().y);
  run.RunUntil(5.5);
  EXPECT_NEAR(CameraController::GetAngle(follow.localEulerAngles().y), yaw + 60 * aim->sensitivity, 0.1f);
  EXPECT_NEAR(CameraController::GetAngle(follow.localEulerAngles().x), pitch - 30 * aim->sensitivity, 0.1f);
  run.RunUntil(7.5);
  EXPECT_NEAR(CameraController::GetAngle(follow.localEulerAngles().x), -33, 1e-3f);
}

// The crosshair and the aim dot are up only while the player can aim: not on the walk from the
// start, not over a scripted camera shot or the pause panel (both come back after them), and
// not on the walk on, where the draw timer of a quick throw (press and release within 0.48 s)
// fires after the character has left.
TEST(AimAndThrowRun, TheCrosshairAndTheAimDotShowOnlyWhileThePlayerCanAim) {
  ScriptedRun run("at 4.3 press 270 500\nat 4.4 release\nat 4.5 call FpsMode.MoveMod false\n");
  platform::GameObject& crosshair = *run.engine.scene().FindFirst<SlingCrosshair>()->crosshairParent;
  platform::GameObject& dot = run.engine.scene().FindFirst<UIElements>()->aimDotImg->gameObject();
  KorvBaseManager& manager = *run.engine.scene().FindFirst<KorvBaseManager>();
  platform::GameObject& shot = run.engine.scene().CreateObject("Shot");
  shot.AddComponent<platform::VirtualCamera>().priority = 30;
  shot.SetActive(false);
  using State = KorvBaseManager::GameStates;
  struct Moment {
    double until;
    bool shotLive;
    State state;  // the pause is set here, not through the panel, so that game time goes on
    bool crosshairShown, dotShown;
    const char* when;
  } moments[] = {{1.5, false, State::Play, false, false, "walking from the start"},
                 {3.95, false, State::Play, true, true, "aiming at the station"},
                 {4.0, true, State::Play, false, false, "over a scripted shot"},
                 {4.1, false, State::Play, true, true, "back from the shot"},
                 {4.15, false, State::Pause, false, false, "paused"},
                 {4.2, false, State::Play, true, true, "back from the pause"},
                 {4.45, false, State::Play, false, true, "just thrown"},
                 {4.8, false, State::Play, false, false, "walking on after the draw timer"}};
  for (const Moment& m : moments) {
    shot.SetActive(m.shotLive);
    manager.gameState = m.state;
    run.RunUntil(m.until);
    EXPECT_EQ(crosshair.activeSelf(), m.crosshairShown) << "crosshair, " << m.when;
    EXPECT_EQ(dot.activeSelf(), m.dotShown) << "aim dot, " << m.when;
  }
  EXPECT_EQ(run.FramesOf("log: _currentBulletCount: 5").size(), 1u);  // the quick press did throw
  EXPECT_EQ(GlobalVariable::poseMod(run.engine), GlobalConstants::PoseMods::Move);
}

}  // namespace
