// Checks of a level template as a whole: every insect in one station, links that insects can
// learn to cross, somewhere to go for an insect that may change surfaces, and a walkway that
// reaches every station.

#include <algorithm>
#include <cmath>
#include <string>

#include "enemies/agent_jump.h"
#include "enemies/insect.h"
#include "level/level_manager.h"
#include "player/player_path_follower.h"
#include "platform/data_check.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/scene.h"

using platform::Ref;
using platform::Transform;
using platform::Vector3;

namespace {

bool CoversPoint(const platform::BoxCollider& box, Vector3 point) {
  // Rotation is left out: link modules are upright boxes.
  const platform::Transform& t = box.transform();
  const Vector3 center = t.TransformPoint(box.center);
  const Vector3 half = Vector3::Scale(box.size, t.lossyScale()) * 0.5f;
  const Vector3 d = point - center;
  return std::abs(d.x) <= std::abs(half.x) && std::abs(d.y) <= std::abs(half.y) && std::abs(d.z) <= std::abs(half.z);
}

// Whether a "LinkModule" trigger with jump data covers the point, so that an insect heading
// for a link there learns how to cross it.
bool LinkModuleCovers(const platform::GameObject& root, Vector3 point) {
  for (const auto* box : root.GetComponentsInChildren<platform::BoxCollider>(true)) {
    const platform::GameObject& module = box->gameObject();
    const auto* jump = module.GetComponent<AgentJump>();
    if (box->isTrigger && module.CompareTag("LinkModule") && jump && jump->jumpData && CoversPoint(*box, point))
      return true;
  }
  return false;
}

}  // namespace

SLING_TEMPLATE_CHECK(LevelInsects, "Levels/") {
  const auto* level = root.GetComponent<LevelManager>();
  if (!level) return;
  for (const Insect* insect : root.GetComponentsInChildren<Insect>(true)) {
    int stations = 0;
    for (const auto& station : level->stations)
      stations += static_cast<int>(std::ranges::count(station.insects, Ref<Insect>(const_cast<Insect*>(insect))));
    if (stations != 1)
      check.Error("", "insect '" + insect->gameObject().name + "' is listed in " + std::to_string(stations) +
                          " stations; it must be in exactly one");
  }
  for (size_t i = 0; i < level->stations.size(); ++i) {
    const auto& station = level->stations[i];
    const std::string where = "stations[" + std::to_string(i) + "]";
    for (const auto& ref : station.stationNavMesLinks) {
      const platform::NavLink* link = ref.get();
      if (!link) continue;
      const bool covered = LinkModuleCovers(root, link->startPosition()) &&
                           (!link->bidirectional || LinkModuleCovers(root, link->endPosition()));
      if (!covered)
        check.Error(
            where + ".stationNavMesLinks",
            "link '" + link->gameObject().name +
                "' needs a \"LinkModule\" trigger with an AgentJump and jump data over each end it starts from");
    }
    for (const auto& ref : station.insects) {
      const Insect* insect = ref.get();
      if (!insect || !insect->canChangeSurface) continue;
      const bool anyFree = std::ranges::any_of(station.stationNavMeshes, [insect](const auto& surface) {
        return surface && std::ranges::find(insect->blockedNavSurfaces, surface) == insect->blockedNavSurfaces.end();
      });
      if (!anyFree)
        check.Error(where + ".insects",
                    "insect '" + insect->gameObject().name + "' may change surface but every surface is blocked");
    }
  }
}

// Every station must be walkable from the one before (the first from the start point): the walk
// to a station the walkway misses would end with the character put there.
SLING_TEMPLATE_CHECK(PlayerWalkway, "Levels/") {
  const LevelState* level = root.GetComponent<LevelManager>();
  const Transform* start = level ? level->fpsStartpos.get() : nullptr;
  if (!start || level->stations.empty()) return;
  // The level's walkway alone, baked where it stands in the template: the level's own surfaces
  // find the bake in the navigation cache when they are played.
  platform::NavigationProbe walkway;
  for (const platform::NavSurface* surface : root.GetComponentsInChildren<platform::NavSurface>())
    if (surface->agentTypeID == PlayerPathFollower::kWalkwayAgentType) walkway.Add(*surface);
  for (const platform::NavLink* link : root.GetComponentsInChildren<platform::NavLink>())
    if (link->agentTypeID == PlayerPathFollower::kWalkwayAgentType) walkway.Add(*link);
  Vector3 from = start->position();
  for (size_t i = 0; i < level->stations.size(); ++i) {
    const Transform* point = level->stations[i].pointFps.get();
    if (!point) continue;
    if (!PlayerPathFollower::Reaches(walkway.FindPath(from, point->position(),
                                                      {platform::kAllAreas, PlayerPathFollower::kWalkwayAgentType}),
                                     point->position()))
      check.Error("", "the walkway (navigation surfaces of agent type " +
                          std::to_string(PlayerPathFollower::kWalkwayAgentType) + ") does not reach station " +
                          std::to_string(i) + " from " +
                          (i == 0 ? std::string("the start point") : "station " + std::to_string(i - 1)));
    from = point->position();
  }
}
