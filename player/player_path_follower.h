#pragma once
// Walks the character from where it stands to a station's point over the player's walkway,
// firing a hook shortly before the end and another once it has stopped and turned to the
// point's facing.

#include <vector>

#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/pathfinding.h"
#include "platform/scene.h"

class PlayerPathFollower : public platform::Component {
 public:
  platform::Ref<platform::PathFollower> path;
  platform::Ref<platform::PathRequester> pathPlanner;
  platform::EventHook<> pathArrivedEvent;
  platform::EventHook<> pathBeforeArrivedEvent;

  /// Walks from startT's position to endT's. Without a walkway between them the character is
  /// put at endT and arrives there, hooks and all, so the level goes on.
  void StartMove(platform::Transform* startT, platform::Transform* endT);

  void OnFrame() override;

  /// The agent type of the walkway's surfaces: the main scene's path requester walks them.
  static constexpr int kWalkwayAgentType = 1;
  /// Whether a path's corners take the walk to the point, not merely as near it as the walkway
  /// goes. The walkway keeps its agent's radius clear of edges, so a point on an edge is reached
  /// only that far in.
  static bool Reaches(const std::vector<platform::Vector3>& corners, platform::Vector3 point);

 private:
  bool isAnimPlay = false;  // the before-arrival hook has fired for this walk
};
