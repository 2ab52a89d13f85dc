/*
 * Walks an object along a list of corners, a frame's worth of distance at a time, turning it
 * towards its way. StartPath asks the navigation service for the corners and hands them to the
 * follower on the same object; OnFrame then moves through them. Both the walking and
 * remainingDistance go by one index, the next corner to reach.
 */
#include "platform/pathfinding.h"

#include <algorithm>
#include <limits>

#include "platform/engine.h"
#include "platform/registry.h"

namespace platform {

void PathFollower::SetPath(std::vector<Vector3> corners) {
  _state.value.corners = std::move(corners);
  // The first corner is where the path leaves the mesh near the start.
  _state.value.next = 0;
}

// Infinity without a path, but 0 once the last corner is reached, since the corners are kept after
// the walk.
float PathFollower::remainingDistance() const {
  const State& s = _state.value;
  if (s.corners.empty()) return std::numeric_limits<float>::infinity();
  if (s.next >= s.corners.size()) return 0;
  float length = Vector3::Distance(transform().position(), s.corners[s.next]);
  for (size_t i = s.next + 1; i < s.corners.size(); ++i) length += Vector3::Distance(s.corners[i - 1], s.corners[i]);
  return length;
}

void PathFollower::OnFrame() {
  State& s = _state.value;
  const float dt = engine().time().deltaTime;
  if (!canMove || s.next >= s.corners.size() || !(dt > 0)) return;
  Transform& t = transform();
  Vector3 at = t.position();
  float step = std::max(speed, 0.0f) * dt;
  Vector3 heading;
  // One step may pass several corners: with 0.3 m to go and gaps of 0.1 and 0.5, it reaches the
  // first corner and spends the remaining 0.2 towards the second.
  while (s.next < s.corners.size()) {
    const Vector3 corner = s.corners[s.next];
    const float gap = Vector3::Distance(at, corner);
    // A corner right where it stands gives no direction, so the earlier heading stays.
    if (gap > 0) heading = corner - at;
    if (gap > step) {
      at = Vector3::MoveTowards(at, corner, step);
      break;
    }
    at = corner;
    step -= gap;
    ++s.next;
  }
  // Turns about the vertical only; a heading straight up or down leaves the rotation alone.
  Vector3 flat{heading.x, 0, heading.z};
  if (flat.sqrMagnitude() > 1e-8f)
    t.SetPositionAndRotation(at, Quaternion::RotateTowards(t.rotation(), Quaternion::LookRotation(flat),
                                                           angularSpeed * dt));
  else
    t.SetPosition(at);
}

bool PathRequester::StartPath(Vector3 start, Vector3 end) {
  PathFollower* follower = gameObject().GetComponent<PathFollower>();
  if (!follower) {
    engine().log().Warning("path requester '" + gameObject().path() + "' has no path follower beside it");
    return false;
  }
  std::vector<Vector3> path = engine().Service<Navigation>().FindPath(start, end, {areaMask, agentTypeID});
  const bool found = !path.empty();
  // Handed over even when empty: a failed search drops the old path, and the follower stops where
  // it is.
  follower->SetPath(std::move(path));
  return found;
}

SLING_COMPONENT(PathFollower) {
  type.Field("speed", &PathFollower::speed, {.units = "m/s", .limit = AtLeast(0), .meaning = "walking speed"})
      .Field("angularSpeed", &PathFollower::angularSpeed,
             {.units = "degrees/s", .meaning = "turn rate towards the walking direction"})
      .Field("canMove", &PathFollower::canMove,
             {.meaning = "the movement switch: while false the follower holds its place on the path"})
      .Operation("SetPath", &PathFollower::SetPath);
}

SLING_COMPONENT(PathRequester) {
  type.Field("agentTypeID", &PathRequester::agentTypeID, {.meaning = "surfaces of this agent type form the walkway"})
      .Field("areaMask", &PathRequester::areaMask, {.meaning = "areas the path may cross, a bit for each"})
      .Operation("StartPath", &PathRequester::StartPath);
}

}  // namespace platform
