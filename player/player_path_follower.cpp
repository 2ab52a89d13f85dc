#include "player/player_path_follower.h"

#include <string>
#include <vector>

#include "base/checked.h"
#include "base/game_flow.h"
#include "base/game_session.h"
#include "base/level_state.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/registry.h"
#include "platform/tween.h"

using platform::Transform;
using platform::Vector3;

namespace {
constexpr float kBeforeArrivalDistance = 0.4f;  // left when the before-arrival hook fires [Units: m]
constexpr float kStopDistance = 0.15f;          // left when the walk ends [Units: m]
constexpr float kLaterWalkDelay = 0.2f;         // between the request and the start of a later walk [Units: s]
constexpr float kTurnDuration = 0.1f;           // to turn to the station point's facing [Units: s]
// How far the end of a path may lie from the station point. [Units: m]
constexpr float kReachTolerance = 1.0f;

}  // namespace

void PlayerPathFollower::StartMove(Transform* startT, Transform* endT) {
  auto* follower = Checked(*this, path, "path");
  auto* planner = Checked(*this, pathPlanner, "pathPlanner");
  if (!follower || !planner || !startT || !endT) {
    if (!startT || !endT) engine().log().Error("PlayerPathFollower: a walk needs a start and an end");
    return;
  }
  const Vector3 end = endT->position();
  planner->StartPath(startT->position(), end);
  LevelState* level = GameSession::Of(engine()).currentLevel.get();
  const int stationIndex = level ? level->currentStationIndex : 0;
  const bool reaches = Reaches(follower->corners(), end);
  if (!reaches) {
    engine().log().Error("PlayerPathFollower: no walkway reaches station " + std::to_string(stationIndex) + " ('" +
                         endT->gameObject().path() + "'); the character is put there");
    follower->SetPath({});
  }
  float delay = kLaterWalkDelay;
  if (stationIndex == 0) {
    engine().log().Line("first");
    delay = 0;
  }
  platform::Ref<platform::PathFollower> agent = follower;
  engine().tweens().Sequence(this).AppendInterval(delay).OnComplete([this, agent, reaches, end] {
    if (!agent) return;
    if (!reaches) {
      // Stuck with no word is worse than a jump: the character arrives where it should stand,
      // hooks and all, and the level stays playable.
      agent->transform().SetPosition(end);
      agent->SetPath({end});
    }
    agent->canMove = true;
    isAnimPlay = false;
  });
}

void PlayerPathFollower::OnFrame() {
  auto* follower = path.get();
  if (!follower) return;
  if (follower->remainingDistance() < kBeforeArrivalDistance && !isAnimPlay) {
    pathBeforeArrivedEvent.Invoke();
    isAnimPlay = true;
  }
  if (!(follower->remainingDistance() < kStopDistance) || !follower->canMove) return;
  follower->canMove = false;
  engine().log().Line("stopped");
  auto* station = CurrentStation(engine());
  Transform* point = station ? Checked(*this, station->pointFps, "pointFps of the current station") : nullptr;
  const platform::Quaternion facing = point ? point->rotation() : transform().rotation();
  engine().tweens().RotateTo(&transform(), facing, kTurnDuration, this).OnComplete([this] {
    pathArrivedEvent.Invoke();
  });
}

bool PlayerPathFollower::Reaches(const std::vector<Vector3>& corners, Vector3 point) {
  return !corners.empty() && Vector3::Distance(corners.back(), point) <= kReachTolerance;
}

SLING_COMPONENT(PlayerPathFollower) {
  using P = PlayerPathFollower;
  type.Field("path", &P::path, {.meaning = "moves the character along the computed path"})
      .Field("pathPlanner", &P::pathPlanner, {.meaning = "computes the path over the walkway and hands it to path"})
      .Field("pathArrivedEvent", &P::pathArrivedEvent,
             {.meaning = "once the character has stopped and turned at the end of the path"})
      .Field("pathBeforeArrivedEvent", &P::pathBeforeArrivedEvent,
             {.meaning = "once per walk, when less than 0.4 m are left"})
      .Check([](const P& follower, platform::DataCheck& check) {
        if (!follower.path.get()) check.Error("path", "the walk needs the character's path follower");
        if (!follower.pathPlanner.get()) check.Error("pathPlanner", "the walk needs the character's path requester");
      });
}
