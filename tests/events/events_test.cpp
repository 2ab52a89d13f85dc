// Zones, doors and scripted camera shots on a game scene built in code, and what the data
// check says about them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/names.h"
#include "events/camera_follow_event.h"
#include "events/on_trigger_animations.h"
#include "events/on_trigger_events.h"
#include "platform/data.h"
#include "tests/flow/game_scene.h"

namespace fs = std::filesystem;
using platform::Vector3;
using testing::HasSubstr;

namespace {

constexpr float kFrame = platform::Engine::kHeadlessDeltaTime;

// Adding a half before the cast rounds to the nearest frame. A quotient that floating point leaves
// at 14.9999 would otherwise be cut to 14, and a test would stop a frame early. Meant for times of
// zero or more, since the cast truncates towards zero.
int Frames(float seconds) { return static_cast<int>(seconds / kFrame + 0.5f); }

struct EventScene : game_test::GameScene {
  EventScene() { Start(); }
  platform::GameObject& Object(const char* name, Vector3 position = {}) {
    platform::GameObject& object = engine.scene().CreateObject(name);
    object.transform().SetPosition(position);
    return object;
  }
};

// Three walkers cross the zone together, but the expected list has entries for one: a reaction to
// the rat or the shot would add lines and fail the exact match. The second pass shows that the
// hooks fire again on a later visit.
TEST(Zones, OnlyThePlayersColliderSetOffTheHooksEachTimeItEntersOrLeaves) {
  EventScene game;
  platform::GameObject& zoneObject = game.Object("Zone", {0, 0, 5});
  zoneObject.AddComponent<platform::BoxCollider>().isTrigger = true;
  auto& events = zoneObject.AddComponent<OnTriggerEvents>();
  auto& animations = zoneObject.AddComponent<OnTriggerAnimations>();
  std::vector<std::string> heard;
  // Declared after heard, so the subscriptions are destroyed before the vector their lambdas write
  // to.
  platform::Subscription listening[] = {
      events.OnEnterEvent.AddListener([&] { heard.push_back("events enter"); }),
      events.OnLeaveEvent.AddListener([&] { heard.push_back("events leave"); }),
      animations.OnEnterEvent.AddListener([&] { heard.push_back("animations enter"); }),
      animations.OnLeaveEvent.AddListener([&] { heard.push_back("animations leave"); })};
  // Walkers on kinematic bodies, stepped through the zone and back out.
  auto walker = [&](const char* name, std::string_view tag) -> platform::GameObject& {
    platform::GameObject& object = game.Object(name);
    object.tag = tag;
    object.AddComponent<platform::Rigidbody>().isKinematic = true;
    object.AddComponent<platform::SphereCollider>().radius = 0.3f;
    return object;
  };
  platform::GameObject* walkers[] = {&walker("Rat", "Untagged"), &walker("Shot", names::tag::kBullet),
                                     &walker("Player", names::tag::kPlayer)};
  for (int pass = 0; pass < 2; ++pass) {
    for (platform::GameObject* w : walkers) w->transform().SetPosition({0, 0, 5});
    game.Step(2);
    for (platform::GameObject* w : walkers) w->transform().SetPosition({0, 0, -5});
    game.Step(2);
  }
  EXPECT_THAT(heard, testing::ElementsAre("events enter", "animations enter", "events leave", "animations leave",
                                          "events enter", "animations enter", "events leave", "animations leave"));
}

// The turn is relative: 90 degrees are added to the yaw the door has when it is opened. From (10,
// 30, 0) that gives (10, 120, 0), where a door sent to an absolute yaw of 90 would stop 30 degrees
// short.
TEST(Doors, SwingByTheirYawFromWhereTheyStandInHalfASecond) {
  struct Case {
    Vector3 from;
    bool positive;
    Vector3 to;
  } cases[] = {
      {{0, 0, 0}, true, {0, 90, 0}},
      {{0, 90, 0}, false, {0, 0, 0}},
      {{10, 30, 0}, true, {10, 120, 0}},  // the door's tilt stays
  };
  for (const Case& c : cases) {
    EventScene game;
    auto& zone = game.Object("Zone").AddComponent<OnTriggerEvents>();
    zone.positiveDirectionRotation = 90;
    zone.negativeDirectionRotation = -90;
    zone.duration = 7;  // the skip's, not the door's
    platform::Transform& door = game.Object("Door").transform();
    door.SetEulerAngles(c.from);
    c.positive ? zone.OpenDoorPositiveDirection(&door) : zone.OpenDoorNegativeDirection(&door);
    // Halfway through, the door must still be more than 1 degree away, which rules out a jump. No
    // door time is set here, so the half second is the component's own, and a turn spread over the
    // 7 s above would miss the last check.
    game.Step(Frames(0.25f));
    EXPECT_GT(platform::Quaternion::Angle(door.rotation(), platform::Quaternion::Euler(c.to)), 1) << c.to.y;
    game.Step(Frames(0.25f));
    EXPECT_LT(platform::Quaternion::Angle(door.rotation(), platform::Quaternion::Euler(c.to)), 0.01f) << c.to.y;
  }
}

TEST(Doors, AZoneTakesItsSkipTimeFromItsAnimationsClip) {
  EventScene game;
  auto& zone = game.Object("Zone").AddComponent<OnTriggerEvents>();
  zone.duration = 3;
  auto clip = std::make_shared<platform::AnimationClip>();
  clip->length = 2.25f;
  zone.animationDuration.clip = clip;
  // The 3 is there to be replaced. The clip is assigned after the component was created, so a
  // frame has to run before the zone's duration is read.
  game.Step();
  EXPECT_FLOAT_EQ(zone.duration, 2.25f);
}

// A shot from (0, 2, 0) to the end placement at (4, 2, 6), turned 90 degrees.
struct ShotScene : EventScene {
  // The object is switched off before the shot component is added, so that a test can still set
  // curves and flags; SetActive(true) then starts the shot. The way to the end is 4 across and 6
  // forward, about 7.2 units.
  ShotScene() {
    end = &Object("End", {4, 2, 6}).transform();
    end->SetEulerAngles({0, 90, 0});
    point = &Object("Point", {0, 0, 10}).transform();
    shotObject = &Object("Shot", {0, 2, 0});
    shotObject->SetActive(false);
    camera = &shotObject->AddComponent<platform::VirtualCamera>();
    shot = &shotObject->AddComponent<CameraFollowEvent>();
    shot->endPos = end;
  }
  float Moved() const { return Vector3::Distance(shotObject->transform().position(), {0, 2, 0}); }
  float AtEnd() const { return Vector3::Distance(shotObject->transform().position(), end->position()); }
  float Turned() const { return platform::Quaternion::Angle(shotObject->transform().rotation(), end->rotation()); }

  platform::Transform* end = nullptr;
  platform::Transform* point = nullptr;
  platform::GameObject* shotObject = nullptr;
  platform::VirtualCamera* camera = nullptr;
  CameraFollowEvent* shot = nullptr;
};

// A part lasts until its curve's last key, not until the value first reaches 1: the second case
// climbs to 1.3 at 0.5 s and still ends at 1.5 s. In the third, isSameCurve makes the turn end
// with the move at 2 s, and the 4 s of its own curve are ignored.
TEST(CameraShots, GlideToTheEndPlacementOverTheirCurvesLastKey) {
  struct Case {
    const char* name;
    std::vector<platform::Keyframe> position, rotation;
    bool isSameCurve;
    float moveEnds, turnEnds;  // s
  } cases[] = {
      {"linear over 2 s", {{0, 0, 0.5f, 0.5f}, {2, 1, 0.5f, 0.5f}}, {{0, 0}, {1, 1}}, false, 2, 1},
      {"its last key at 1.5 s, whatever its shape",
       {{0, 0}, {0.5f, 1.3f}, {1.5f, 1}},
       {{0, 0}, {3, 1}},
       false,
       1.5f,
       3},
      {"the turn on the move's curve", {{0, 0}, {2, 1}}, {{0, 0}, {4, 1}}, true, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShotScene game;
    game.shot->positionCurve = platform::Curve(c.position);
    game.shot->rotationCurve = platform::Curve(c.rotation);
    game.shot->isSameCurve = c.isSameCurve;
    game.shotObject->SetActive(true);
    // Just short of each end the part is still under way; at it, it has arrived.
    int stepped = 0;
    // Takes a time since the start of the shot and steps just the frames still missing. Rounding
    // the total rather than each stretch keeps errors from adding up. Times must not go backwards,
    // or the frame count would be negative.
    auto stepTo = [&](float seconds) {
      game.Step(Frames(seconds) - stepped);
      stepped = Frames(seconds);
    };
    // left tells how far a part is from its end, as a distance for the move and in degrees for the
    // turn. Below arrived it counts as done, above ten times that as under way.
    struct Part {
      float ends;
      std::function<float()> left;
      float arrived;
    } parts[] = {{c.moveEnds, [&] { return game.AtEnd(); }, 1e-4f}, {c.turnEnds, [&] { return game.Turned(); }, 0.05f}};
    // stepTo can only go forward, so the part that ends first comes first. In the first case the
    // turn at 1 s is swapped ahead of the move at 2 s.
    if (parts[1].ends < parts[0].ends) std::swap(parts[0], parts[1]);
    stepTo(parts[0].ends * 0.9f);
    for (const Part& part : parts) EXPECT_GT(part.left(), 10 * part.arrived) << part.ends;
    for (const Part& part : parts) {
      stepTo(part.ends + kFrame);
      EXPECT_LT(part.left(), part.arrived) << part.ends;
      // When one part ends, a part that ends more than 0.2 s later must still be running. In the
      // first case the move is checked at about 1 s, with a second to go; in the third both end at
      // 2 s and nothing is compared.
      for (const Part& later : parts) {
        if (later.ends > part.ends + 0.2f) {
          EXPECT_GT(later.left(), 10 * later.arrived) << later.ends;
        }
      }
    }
    EXPECT_TRUE(game.shotObject->activeSelf());  // isEndPosClose is off
  }
}

TEST(CameraShots, AimAtTheirPointBeforeThePlayerAndOnlyAimWhenNeitherMovingNorTurning) {
  ShotScene game;
  game.shot->positionCurve = platform::Curve({{0, 0}, {1, 1}});
  game.shot->isSameCurve = true;
  // With both targets set, the fixed point wins over the player. The aim is read without a Step,
  // so it has to be set during activation.
  game.shot->lookAtPos = game.point;
  game.shot->isPlayerFollow = true;
  game.shotObject->SetActive(true);
  EXPECT_EQ(game.camera->lookAt.get(), game.point);

  ShotScene still;
  still.shot->isPlayerFollow = true;
  // isMove and isFollow switch the move and the turn. With both off no tween may exist, while the
  // camera still gets the player as its aim.
  still.shot->isMove = false;
  still.shot->isFollow = false;
  still.shotObject->SetActive(true);
  EXPECT_EQ(still.camera->lookAt.get(), &still.character->transform());
  still.Step(Frames(1));
  EXPECT_EQ(still.Moved(), 0);
  EXPECT_EQ(still.engine.tweens().activeCount(), 0u);
}

TEST(CameraShots, SwitchOffWhereTheMoveEndsAndStartTheNextShotFromThere) {
  ShotScene game;
  game.shot->positionCurve = platform::Curve({{0, 0}, {1, 1}});
  game.shot->isFollow = false;
  game.shot->isEndPosClose = true;
  game.shotObject->SetActive(true);
  game.Step(Frames(1) + 1);
  EXPECT_FALSE(game.shotObject->activeSelf());
  EXPECT_LT(game.AtEnd(), 1e-4f);
  // The second shot runs from where the object stopped, x = 4, to x = -4, so half a second in it
  // is near 0. A shot that went back to its first start at x = 0 would be near -2, outside the
  // tolerance.
  game.end->SetPosition({-4, 2, 6});
  game.shotObject->SetActive(true);
  game.Step(Frames(0.5f));
  EXPECT_NEAR(game.shotObject->transform().position().x, 0, 0.5f);  // half way back from x = 4
}

// Without an end both tweens are left out, even though both curves have keys; an empty curve costs
// just its own tween and the other still arrives.
TEST(CameraShots, WithoutAnEndOrKeysLeaveOutTheirTweensWithAnError) {
  struct Case {
    const char* name;
    bool withEnd;
    std::vector<platform::Keyframe> position, rotation;
    const char* error;
    bool moves, turns;
  } cases[] = {
      {"no end placement", false, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}, "endPos is not set", false, false},
      {"a move curve without keys", true, {}, {{0, 0}, {1, 1}}, "positionCurve of '/Shot' has no keys", false, true},
      {"a turn curve without keys", true, {{0, 0}, {1, 1}}, {}, "rotationCurve of '/Shot' has no keys", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShotScene game;
    // Clears the shot's reference alone; game.end still points at the object, so AtEnd and Turned
    // can be measured.
    if (!c.withEnd) game.shot->endPos.reset();
    game.shot->positionCurve = platform::Curve(c.position);
    game.shot->rotationCurve = platform::Curve(c.rotation);
    game.shotObject->SetActive(true);
    game.Step(Frames(1) + 1);
    EXPECT_THAT(game.Events("error"), testing::ElementsAre(HasSubstr(c.error)));
    EXPECT_EQ(game.AtEnd() < 1e-4f, c.moves);
    EXPECT_EQ(game.Turned() < 0.05f, c.turns);
  }
}

// What `sling check` says about an events level, one object at a time.
std::vector<std::string> CheckLevelObject(const std::string& object) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("sling_events_check_" + std::to_string(::getpid()));
  const fs::path path = folder / "Levels/Level_9.json";
  fs::create_directories(path.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // CheckFile reads it. The object is pasted in as the last child and must be one JSON object
  // without a trailing comma.
  std::ofstream(path) << R"({"name": "Level_9", "components": [{"type": "LevelManager", "fpsStartpos": "P",
      "stations": [{"pointFps": "P", "fpsCameraOffsetData": "CameraOffsetDatas/station", "fpsCoverTypeData": "CoverTypeDatas/Ready"}]}],
    "children": [{"name": "P"}, {"name": "End"},
      {"name": "Skip", "components": [{"type": "BoxCollider", "isTrigger": true},
        {"type": "OnTriggerEvents", "OnEnterEvent": [{"target": ".", "operation": "OnTriggerEvents.Skip"}]}]},
      {"name": "Walkway", "components": [{"type": "NavSurface", "agentTypeID": 1}],
      "children": [{"name": "Road", "position": [0, -0.1, 0], "scale": [3, 0.2, 4], "components": [{"type": "BoxCollider"}]}]}, )"
                      << object << "]}";
  std::vector<platform::DataError> errors;
  const std::vector<fs::path> folders = {folder, platform::BundledDataFolder()};
  platform::CheckFile(path, folders, errors);
  fs::remove_all(folder);
  std::vector<std::string> out;
  for (const auto& e : errors) out.push_back(e.ToString());
  return out;
}

// A fine object must leave the list empty and a faulty one must give exactly one error, so the
// level around it has to pass the check as well. A shot that neither moves nor turns needs no end
// and no curves, and one with isSameCurve needs no turn curve. A lone key at 0 s is refused
// because the last key's time has to be above zero.
TEST(EventsData, CheckShotsDoorsZonesAndHazards) {
  const std::string trigger = R"({"type": "BoxCollider", "isTrigger": true})";
  struct Case {
    std::string object;
    std::string error;  // "" when the object is fine
  } cases[] = {
      {R"({"name": "Shot", "components": [{"type": "CameraFollowEvent", "endPos": "End", "isSameCurve": true,
           "positionCurve": {"keys": [[0, 0], [2, 1]]}}]})",
       ""},
      {R"({"name": "Shot", "components": [{"type": "CameraFollowEvent", "isSameCurve": true,
           "positionCurve": {"keys": [[0, 0], [2, 1]]}}]})",
       "CameraFollowEvent.endPos: a shot that moves or turns needs its end placement"},
      {R"({"name": "Shot", "components": [{"type": "CameraFollowEvent", "endPos": "End",
           "positionCurve": {"keys": [[0, 0], [2, 1]]}}]})",
       "CameraFollowEvent.rotationCurve: a shot's curve needs keys"},
      {R"({"name": "Shot", "components": [{"type": "CameraFollowEvent", "endPos": "End", "isFollow": false,
           "positionCurve": {"keys": [[0, 1]]}}]})",
       "CameraFollowEvent.positionCurve: a shot's curve needs its last key after 0 s"},
      {R"({"name": "Shot", "components": [{"type": "CameraFollowEvent", "isMove": false, "isFollow": false, "isPlayerFollow": true}]})",
       ""},
      {R"({"name": "Zone", "components": [)" + trigger + R"(, {"type": "OnTriggerEvents", "doorDuration": 0}]})",
       "OnTriggerEvents.doorDuration"},
      {R"({"name": "Zone", "components": [{"type": "OnTriggerAnimations"}]})", "a zone needs a trigger collider"},
      {R"({"name": "Can", "components": [{"type": "BoxCollider"}, {"type": "ExplosiveFail"}]})",
       "a hazard needs a trigger collider"},
      {R"({"name": "Can", "components": [)" + trigger + R"(, {"type": "ExplosiveFail"}]})", ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> errors = CheckLevelObject(c.object);
    if (c.error.empty())
      EXPECT_THAT(errors, testing::IsEmpty()) << c.object;
    else
      EXPECT_THAT(errors, testing::ElementsAre(HasSubstr(c.error))) << c.object;
  }
}

}  // namespace
