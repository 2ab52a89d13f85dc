// Checks of a level template as a whole: every insect in one station and on its surfaces, links
// that land on surfaces, that the navigation keeps and that insects can learn to cross, scripted
// targets on the surfaces and within reach of their insect, somewhere to go for an insect that
// may change surfaces, and a walkway that reaches every station.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/names.h"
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

// A rat stands on a surface when the baked mesh lies this close to its feet. [Units: m]
constexpr float kOnSurface = 0.5f;
// How far from a rat or a link end a surface is looked for, to say how far off it is. [Units: m]
constexpr float kSurfaceSearch = 50;
// A path that ends this close to a target reaches it. [Units: m]
constexpr float kReached = 0.2f;

// Whether a "LinkModule" trigger (an upright box) with jump data covers the point, so that an
// insect heading for a link there learns how to cross it.
bool LinkModuleCovers(const platform::GameObject& root, Vector3 point) {
  for (const auto* box : root.GetComponentsInChildren<platform::BoxCollider>(true)) {
    const platform::GameObject& module = box->gameObject();
    const auto* jump = module.GetComponent<AgentJump>();
    if (box->isTrigger && module.CompareTag(names::tag::kLinkModule) && jump && jump->jumpData &&
        box->CoversUpright(point))
      return true;
  }
  return false;
}

// The level's walkway alone, baked where it stands in the template: the level's own surfaces
// find the bake in the navigation cache when they are played.
void AddWalkway(platform::NavigationProbe& walkway, const platform::GameObject& root) {
  for (const platform::NavSurface* surface : root.GetComponentsInChildren<platform::NavSurface>())
    if (surface->agentTypeID == PlayerPathFollower::kWalkwayAgentType) walkway.Add(*surface);
  for (const platform::NavLink* link : root.GetComponentsInChildren<platform::NavLink>())
    if (link->agentTypeID == PlayerPathFollower::kWalkwayAgentType) walkway.Add(*link);
}

std::string Point(Vector3 p) { return fmt::format("({:.1f}, {:.1f}, {:.1f})", p.x, p.y, p.z); }

// What keeps a rat or a target off its station's surfaces, or "" when it stands on one.
std::string OffSurfaces(platform::NavigationProbe& station, Vector3 point, platform::NavQueryFilter filter) {
  auto nearest = station.SamplePosition(point, kSurfaceSearch, filter);
  if (!nearest) return fmt::format("has no surface of its station within {:.0f} m", kSurfaceSearch);
  if (nearest->distance <= kOnSurface) return "";
  return fmt::format("stands {:.1f} m off its station's surfaces (the nearest point is {})", nearest->distance,
                     Point(nearest->position));
}

// Rats and their scripted targets on the station's surfaces, links whose ends land on them and
// that rats can learn to cross: what the bake and the rats make of the station.
void CheckStationLayout(const platform::GameObject& root, const GlobalConstants::Station& station,
                        const platform::NavigationBakes& bakes, const std::string& where, platform::DataCheck& check) {
  platform::NavigationProbe probe(&bakes);
  for (const auto& surface : station.stationNavMeshes)
    if (surface) probe.Add(*surface);
  for (const auto& link : station.stationNavMesLinks)
    if (link) probe.Add(*link);
  std::optional<platform::NavigationProbe> walkway;

  for (const auto& ref : station.stationNavMesLinks) {
    const platform::NavLink* link = ref.get();
    if (!link) continue;
    const platform::NavQueryFilter filter{platform::kAllAreas, link->agentTypeID};
    bool kept = true;
    for (auto [end, at] : {std::pair("start", link->startPosition()), std::pair("end", link->endPosition())}) {
      auto nearest = probe.SamplePosition(at, kSurfaceSearch, filter);
      if (nearest && nearest->distance <= link->snapRadius) continue;
      kept = false;
      check.Error(where + ".stationNavMesLinks",
                  "link '" + link->gameObject().path() + "': its " + end + " " + Point(at) + " lies " +
                      (nearest ? fmt::format("{:.1f} m", nearest->distance)
                               : fmt::format("more than {:.0f} m", kSurfaceSearch)) +
                      fmt::format(" from its station's surfaces, beyond its snapRadius of {:.2g} m: no rat can take it",
                                  link->snapRadius));
    }
    // Within reach of a surface, an end may still be out of the navigation's own reach (up or
    // down further than a floor's step height); the navigation then drops the whole link.
    const platform::NavLinkJoins joins = kept ? probe.Joins(*link) : platform::NavLinkJoins{true, true};
    if (!joins.start || !joins.end) {
      kept = false;
      const bool start = !joins.start;
      const Vector3 at = start ? link->startPosition() : link->endPosition();
      const Vector3 gap = at - probe.SamplePosition(at, kSurfaceSearch, filter)->position;
      check.Error(where + ".stationNavMesLinks",
                  fmt::format("link '{}': the navigation drops it: its {} {} lies {:.2f} m across and {:.2f} m {} "
                              "the nearest surface, and joins a floor only within its snapRadius ({:.2g} m) across and "
                              "the step height (agentClimb) of the surface under its start up or down",
                              link->gameObject().path(), start ? "start" : "end", Point(at), std::hypot(gap.x, gap.z),
                              std::abs(gap.y), gap.y > 0 ? "above" : "below", link->snapRadius));
    }
    const bool covered = LinkModuleCovers(root, link->startPosition()) &&
                         (!link->bidirectional || LinkModuleCovers(root, link->endPosition()));
    if (kept && !covered)
      check.Error(where + ".stationNavMesLinks",
                  "link '" + link->gameObject().path() +
                      "' needs a \"LinkModule\" trigger with an AgentJump and jump data over each end it starts from");
  }

  for (const auto& ref : station.insects) {
    const Insect* insect = ref.get();
    if (!insect) continue;
    const platform::NavAgent* agent = insect->agent.get();
    const platform::NavQueryFilter filter{agent ? agent->areaMask : platform::kAllAreas,
                                          agent ? agent->agentTypeID : 0};
    const Vector3 at = insect->transform().position();
    const std::string name = "insect '" + insect->gameObject().path() + "' ";
    if (std::string off = OffSurfaces(probe, at, filter); !off.empty()) {
      if (!walkway) AddWalkway(walkway.emplace(), root);
      const bool onWalkway =
          walkway->SamplePosition(at, kOnSurface, {platform::kAllAreas, PlayerPathFollower::kWalkwayAgentType})
              .has_value();
      check.Error(where + ".insects", name + (onWalkway ? "is on the character's walkway and " : "") + off);
      continue;
    }
    const Vector3 from = probe.SamplePosition(at, kSurfaceSearch, filter)->position;
    for (size_t k = 0; k < insect->insectTargetsList.size(); ++k) {
      const Transform* target = insect->insectTargetsList[k].targetPosition.get();
      if (!target) continue;
      const std::string what = fmt::format("{}target {} '{}' ", name, k, target->gameObject().path());
      if (std::string off = OffSurfaces(probe, target->position(), filter); !off.empty()) {
        check.Error(where + ".insects", what + off);
        continue;
      }
      const Vector3 goal = probe.SamplePosition(target->position(), kSurfaceSearch, filter)->position;
      const std::vector<Vector3> path = probe.FindPath(from, goal, filter);
      if (path.empty() || Vector3::Distance(path.back(), goal) > kReached)
        check.Error(where + ".insects",
                    what + fmt::format("is out of reach: no path over the station's surfaces and links leads there "
                                       "from where the insect starts{}",
                                       path.empty()
                                           ? std::string()
                                           : fmt::format(" (it ends {:.1f} m short, at {})",
                                                         Vector3::Distance(path.back(), goal), Point(path.back()))));
    }
  }
}

}  // namespace

SLING_TEMPLATE_CHECK(LevelInsects, names::path::kLevelsFolder) {
  const auto* level = root.GetComponent<LevelManager>();
  if (!level) return;
  if (const size_t agents = root.GetComponentsInChildren<platform::NavAgent>(true).size();
      agents > platform::kMostNavigationAgents)
    check.Error("", fmt::format("the level has {} navigation agents; the navigation moves at most {}", agents,
                                platform::kMostNavigationAgents));
  for (const Insect* insect : root.GetComponentsInChildren<Insect>(true)) {
    int stations = 0;
    for (const auto& station : level->stations)
      stations += static_cast<int>(std::ranges::count(station.insects, Ref<Insect>(const_cast<Insect*>(insect))));
    if (stations != 1)
      check.Error("", "insect '" + insect->gameObject().name + "' is listed in " + std::to_string(stations) +
                          " stations; it must be in exactly one");
  }
  // Every station's surfaces baked at once, rather than each station's in turn.
  std::vector<const platform::NavSurface*> surfaces;
  for (const auto& station : level->stations)
    for (const auto& surface : station.stationNavMeshes)
      if (surface) surfaces.push_back(surface.get());
  const platform::NavigationBakes bakes(surfaces);
  for (size_t i = 0; i < level->stations.size(); ++i) {
    const auto& station = level->stations[i];
    const std::string where = "stations[" + std::to_string(i) + "]";
    if (!station.insects.empty() && station.stationNavMeshes.empty()) {
      check.Error(where + ".stationNavMeshes", "a station with rats needs the surfaces they walk on");
      continue;
    }
    CheckStationLayout(root, station, bakes, where, check);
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
SLING_TEMPLATE_CHECK(PlayerWalkway, names::path::kLevelsFolder) {
  const LevelState* level = root.GetComponent<LevelManager>();
  const Transform* start = level ? level->fpsStartpos.get() : nullptr;
  if (!start || level->stations.empty()) return;
  platform::NavigationProbe walkway;
  AddWalkway(walkway, root);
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
