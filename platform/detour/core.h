#pragma once
// The navigation service behind platform/navigation.h: surfaces, links and agents of every
// agent type, brought together into one World per type.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/detour/bake.h"
#include "platform/detour/world.h"
#include "platform/engine.h"
#include "platform/navigation.h"

namespace platform::detour {

// Closer than this to the end of its path an agent has arrived, unless its stopping distance
// is longer. [Units: m]
inline constexpr float kArrivalDistance = 0.1f;
// Braking after arrival ends below this speed. [Units: m/s]
inline constexpr float kRestSpeed = 0.005f;
// An object moved further than this from where the agent put it has been moved by code.
// [Units: m]
inline constexpr float kMovedByCode = 1e-3f;

/// Time constant of the braking after arrival: the speed decays so as to cover the room left,
/// no faster than the acceleration allows. [Units: s]
inline float BrakeTime(float speed, float room, float acceleration) {
  constexpr float kShortest = 0.05f, kLongest = 1.0f;  // [Units: s]
  if (!(speed > 1e-4f)) return kShortest;
  return Clamp(std::max(room / speed, speed / std::max(acceleration, 1e-3f)), kShortest, kLongest);
}
/// Share of its speed a braking agent keeps over a frame. Never less than 0.6, whatever the
/// frame time, so that the braking passes through every band of speeds at least that wide.
inline float BrakeDecay(float dt, float brakeTime) { return std::max(std::exp(-dt / brakeTime), 0.6f); }

// How often a surface's obstacles are looked at, to cut it again round those that moved. [Units: s]
inline constexpr float kRecarveInterval = 0.25f;
// An obstacle whose corners moved further than this is cut out again where it is. [Units: m]
inline constexpr float kRecarveMove = 0.05f;

/// What a surface's bake reads: the geometry below it, where it stands, and the obstacles of its
/// tree that stand on that geometry.
struct SurfaceGeometry {
  std::vector<Vector3> vertices;
  std::vector<uint32_t> indices;
  BakeSettings settings;
  Bounds bounds;                        // around the vertices
  std::vector<Ref<Component>> carvers;  // every NavCarver of the surface's tree
  std::vector<BakeObstacle> obstacles;
  BakeInput input() const { return {vertices, indices, settings, obstacles}; }
};
/// The NavCarvers of each tree, looked for once: every surface of a level would otherwise walk
/// the whole level for them. Kept while the trees stay as they are.
class CarverFinder {
 public:
  const std::vector<Ref<Component>>& Of(const NavSurface& surface);

 private:
  std::unordered_map<const GameObject*, std::vector<Ref<Component>>> _byRoot;
};
SurfaceGeometry GeometryBelow(const NavSurface& surface, CarverFinder& carvers);
/// The boxes of the carvers' active colliders that stand on the geometry: from a step below it
/// to an agent's height above, within an agent's radius around it.
std::vector<BakeObstacle> ObstaclesOn(std::span<const Ref<Component>> carvers, const Bounds& geometry,
                                      const BakeSettings& settings);
/// What a world needs of a link, under the number it goes by there.
LinkDesc DescribeLink(const NavLink& link, uint32_t id);

class NavigationCore {
 public:
  explicit NavigationCore(Engine& engine);
  ~NavigationCore();
  NavigationCore(const NavigationCore&) = delete;
  NavigationCore& operator=(const NavigationCore&) = delete;

  void SurfaceEnabled(NavSurface& surface);
  void SurfaceDisabled(NavSurface& surface);
  void SurfaceDestroyed(NavSurface& surface);
  void Rebake(NavSurface& surface);
  void LinkChanged(NavLink& link);

  void AgentEnabled(NavAgent& agent);
  void AgentDisabled(NavAgent& agent);
  bool SetDestination(NavAgent& agent, Vector3 target);
  void CompleteLink(NavAgent& agent);
  bool Warp(NavAgent& agent, Vector3 position);
  void ResetPath(NavAgent& agent);
  float RemainingDistance(const NavAgent& agent);

  void Refresh();
  void Update(float deltaTime);

  NavigationStats Stats();
  std::optional<NavHit> Sample(Vector3 point, float radius, const NavQueryFilter& filter);
  std::vector<Vector3> FindPath(Vector3 from, Vector3 to, const NavQueryFilter& filter);

  /// The world of an agent type, or null when nothing of that type exists yet.
  World* FindWorld(int agentType);

 private:
  struct SurfaceRecord {
    Ref<NavSurface> surface;
    BakedSurface baked;
    std::vector<Ref<Component>> carvers;   // of its tree, watched for moves
    Bounds geometry;                       // of its bake
    BakeSettings settings;                 // of its bake
    std::vector<BakeObstacle> carvedWith;  // what its bake was cut round
    float sinceCarve = 0;                  // since its obstacles were last looked at [Units: s]
    uint64_t joined = 0;                   // when it first came: the worlds take their surfaces in this order
    int world = 0;                         // agent type it was added under
    bool active = false;
    bool needsBake = true;
    bool inWorld = false;
  };
  enum class Phase { Idle, Requested, Walking, Approaching, Braking, OnLink };
  struct AgentSlot {
    NavAgent* agent = nullptr;  // from its OnEnable to its OnDisable, which empties the slot
    int world = 0;
    int index = -1;  // in the crowd; -1 while out of it
    Phase phase = Phase::Idle;
    bool request = false;  // a move request waits to be handed to the crowd
    bool stopped = false;
    Vector3 written;              // pivot position last written to the transform
    uint64_t writtenVersion = 0;  // the transform's version just after
    bool faced = false;           // turned fully towards facedWay
    Vector3 facedWay;             // level: its velocity when last turned
    bool endInView = false;       // the crowd's corners reach the end of the path
    bool wholePathKnown = false;  // wholePath measured since the last move
    float wholePath = 0;          // length of the path ahead [Units: m]
    float brakeSpeed = 0;         // the braking velocity's length now [Units: m/s]
    float brakeTime = 0;          // time constant of the braking after arrival [Units: s]
    float brakeClock = 0;         // since the braking began [Units: s]
    Vector3 brakeDirection;       // unit, level: the way it brakes along
    Vector3 target;               // on the mesh, where the path ends
    dtPolyRef nextLink = 0, beforeLink = 0;
    uint64_t failedVersion = 0;  // world version of the last failed placement
    uint64_t placedVersion = 0;  // world version it was last placed on
    // Without obstacle avoidance an agent walks alone, along the line of its path's vertices.
    bool solo = false;
    bool placed = false;  // stands on the mesh, alone

    Vector3 onMesh;                // where it stands, alone
    std::vector<PathVertex> path;  // from where the path began to its end
    float pathLength = 0;          // path's last along, kept beside it to spare a read far into it [Units: m]
    size_t next = 0;               // vertex walked towards
    float along = 0;               // walked along the path [Units: m]
    float speed = 0;               // along the path [Units: m/s]

    void ClearPath() {
      path.clear();
      pathLength = 0;
    }
  };

  World& WorldFor(int agentType);
  static uint64_t Key(const Object& o);
  SurfaceRecord& RecordOf(NavSurface& surface);
  // Bakes the surfaces (through the navigation cache) together, into their records.
  void BakeSurfaces(std::span<SurfaceRecord* const> records, CarverFinder& carvers);
  // The surface learns of its bake, with a warning when nothing could be baked.
  void TakeBake(SurfaceRecord& record);
  // Hands the bake's bounds to the surface, or warns why nothing was baked.
  void ShowBake(SurfaceRecord& record);
  // Bakes again each surface in a world whose obstacles moved, looking every kRecarveInterval.
  void RecarveMoved(float dt);
  AgentSlot* SlotOf(const NavAgent& agent);
  dtCrowdAgentParams ParamsFor(NavAgent& agent, World& world, const dtCrowdAgent* current) const;
  void PreStep(AgentSlot& slot, NavAgent& agent, World& world, float dt);
  void PostStep(AgentSlot& slot, NavAgent& agent, World& world, float dt);
  // An agent on a link waits there, still on its path, until the link is completed.
  static void HoldOnLink(NavAgent::State& s) {
    s.velocity = {};
    s.onNavMesh = true;
    s.pathPending = false;
    s.hasPath = true;
  }
  bool Place(AgentSlot& slot, NavAgent& agent, World& world, Vector3 pivot);
  void LeaveCrowd(AgentSlot& slot, World& world);
  void Request(AgentSlot& slot, NavAgent& agent, World& world);
  void WritePose(AgentSlot& slot, NavAgent& agent, const Vector3& onMesh, const Vector3& velocity, float dt);
  void StepSolo(AgentSlot& slot, NavAgent& agent, World& world, float dt);
  bool PlaceSolo(AgentSlot& slot, NavAgent& agent, World& world, Vector3 pivot);
  void RequestSolo(AgentSlot& slot, NavAgent& agent, World& world);
  /// Moves a lone agent distance further along its path; false when it stops on a link.
  bool Advance(AgentSlot& slot, NavAgent& agent, World& world, float distance);

  Engine& _engine;
  std::map<int, std::unique_ptr<World>> _worlds;
  std::unordered_map<uint64_t, SurfaceRecord> _surfaces;
  std::vector<Ref<NavLink>> _linkIds;  // a link's id is its place here
  std::unordered_map<uint64_t, uint32_t> _linkIdOf;
  std::vector<AgentSlot> _agents;
  std::vector<int> _freeSlots;
  bool _dirty = false;
  uint64_t _surfacesJoined = 0;
  int _surfacesBaked = 0;
  int _surfacesLoaded = 0;
};

}  // namespace platform::detour
