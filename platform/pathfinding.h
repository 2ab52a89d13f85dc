#pragma once
// The player's walk: a requester computes a path over the player's walkway (the navigation
// surfaces of its agent type) and hands it to the follower on the same object, which moves
// the object along it while its movement switch is on.

#include <vector>

#include "platform/math.h"
#include "platform/navigation.h"
#include "platform/scene.h"

namespace platform {

/// Walks its object along a path of corner points at a steady speed, turning towards where it
/// goes.
class PathFollower : public Component {
 public:
  float speed = 3.0f;
  float angularSpeed = 360.0f;
  bool canMove = true;

  /// Replaces the path; an empty one clears it.
  void SetPath(std::vector<Vector3> corners);
  bool hasPath() const { return !_state.value.corners.empty(); }
  /// The path's corner points, the last one where it ends.
  const std::vector<Vector3>& corners() const { return _state.value.corners; }
  /// Length of path still ahead (m); infinite while there is no path.
  float remainingDistance() const;
  bool reachedEndOfPath() const { return hasPath() && _state.value.next >= _state.value.corners.size(); }

  void OnFrame() override;

 private:
  struct State {
    std::vector<Vector3> corners;
    size_t next = 0;  // corner walked towards
  };
  NotCopied<State> _state;
};

/// Computes paths over the player's walkway for the follower on the same object.
class PathRequester : public Component {
 public:
  int agentTypeID = 1;
  int areaMask = kAllAreas;

  /// Computes the path from start to end at once and hands it to the follower; false (and
  /// the follower's path cleared) when there is none.
  bool StartPath(Vector3 start, Vector3 end);
};

}  // namespace platform
