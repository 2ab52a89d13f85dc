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
// An agent of the crowd held off the end of its path by others, this near it, for kHeldOff, has
// arrived where it stands. [Units: m, s]
inline constexpr float kHeldOffDistance = 1.0f, kHeldOff = 0.5f;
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
  enum class Phase { Idle, Requested, Walking, Braking, OnLink };
  struct AgentSlot {
    NavAgent* agent = nullptr;  // from its OnEnable to its OnDisable, which empties the slot
    int world = 0;
    Phase phase = Phase::Idle;
    bool request = false;  // a path waits to be looked for
    bool stopped = false;
    bool placed = false;          // stands on the mesh
    bool inCrowd = false;         // counted in its world's crowd: steers round the others, and is pushed by them
    Vector3 written;              // pivot position last written to the transform
    uint64_t writtenVersion = 0;  // the transform's version just after
    bool faced = false;           // turned fully towards facedWay
    Vector3 facedWay;             // level: its velocity when last turned
    float brakeTime = 0;          // time constant of the braking after arrival [Units: s]
    Vector3 target;               // on the mesh, where the path ends
    uint64_t failedVersion = 0;   // world version of the last failed placement
    uint64_t placedVersion = 0;   // world version it was last placed on

    Vector3 onMesh;                // where it stands
    dtPolyRef poly = 0;            // the polygon it stands on (a link's while it crosses one)
    std::vector<PathVertex> path;  // from where the path began to its end
    float pathLength = 0;          // path's last along, kept beside it to spare a read far into it [Units: m]
    size_t next = 0;               // vertex walked towards
    float along = 0;               // walked along the path; off it, as far as the corner it heads for less the way
                                   // there [Units: m]
    float speed = 0;               // along the path [Units: m/s]
    // Steered or pushed aside by the others, an agent leaves the line of its path and heads for
    // the path's next corner from where it stands, walking the path again from there.
    bool offPath = false;
    size_t corner = 0;      // vertex headed for, off the path
    Vector3 swerve;         // level: added to its velocity to steer clear of the others [Units: m/s]
    float closest = 0;      // nearest it came to its end along the path [Units: m]
    float sinceCloser = 0;  // since it last came nearer [Units: s]

    // This frame's step.
    Vector3 velocity;     // level off the path; along its segment on it [Units: m/s]
    Vector3 wanted;       // where it would stand, before the mesh has its say
    bool moving = false;  // walks on this frame, not stopped on a link

    void ClearPath() {
      path.clear();
      pathLength = 0;
      offPath = false;
      swerve = {};
    }
  };
  /// Where an agent of the crowd stands among the others this frame.
  struct Member {
    Vector3 at, velocity;
    Vector3 push;                             // apart from those it overlaps
    float radius = 0, height = 0, reach = 0;  // [Units: m]
    World* world = nullptr;
    int slot = 0;
    uint32_t bucket = 0;                  // of the crowd's grid
    uint32_t closeFrom = 0, closeTo = 0;  // in _close, the members near enough to touch it this frame
    bool onItsWay = false;                // walking its path: one resting or braking gives way to it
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
  // An agent on a link waits there, still on its path, until the link is completed.
  static void HoldOnLink(NavAgent::State& s) {
    s.velocity = {};
    s.onNavMesh = true;
    s.pathPending = false;
    s.hasPath = true;
  }
  /// Puts the agent on the mesh point nearest to pivot, without a path, and into its world's
  /// crowd when it avoids the others.
  bool Place(AgentSlot& slot, NavAgent& agent, World& world, Vector3 pivot);
  void LeaveCrowd(AgentSlot& slot, World& world);
  void Request(AgentSlot& slot, NavAgent& agent, World& world);
  /// A path from where the agent stands to to, walked from its start; false when there is none.
  bool FindWalk(AgentSlot& slot, NavAgent& agent, World& world, Vector3 to);
  /// The agent's placement, path and speed for this frame; false when it does not walk this frame
  /// (not on the mesh, or waiting on a link).
  bool BeginStep(AgentSlot& slot, NavAgent& agent, World& world, float dt);
  /// Level and unit, the way the agent's path leads from where it stands: along it, or off it
  /// to the corner it heads for.
  Vector3 Heading(AgentSlot& slot);
  /// Walks the agent: at its speed along its path, or at its velocity towards the corner it heads
  /// for off it.
  /// False when it stops on a link.
  bool Move(AgentSlot& slot, NavAgent& agent, World& world, float dt);
  /// Moves the agent distance further along the line of its path; false when it stops on a link.
  bool Advance(AgentSlot& slot, NavAgent& agent, World& world, float distance);
  /// Leaves the line of the path where the agent stands, heading for the next corner.
  void LeavePath(AgentSlot& slot);
  /// Puts the agent off its path where it wanted to go, as far as the mesh lets it; a path found
  /// again when the corner it heads for went out of sight.
  void Settle(AgentSlot& slot, NavAgent& agent, World& world);
  /// Arrival, braking and what the agent reports, and its pose.
  void EndStep(AgentSlot& slot, NavAgent& agent, float dt);
  void StopOnLink(AgentSlot& slot, NavAgent& agent, float dt);
  void WritePose(AgentSlot& slot, NavAgent& agent, const Vector3& onMesh, const Vector3& velocity, float dt);
  // The crowd's frame: who stands near whom, the steering round them, and the pushes apart.
  void GridMembers();
  /// Looks at the member's neighbours: steers round them when it is on its way, and lists
  /// those close enough to touch it.
  void Steer(Member& member, float dt);
  /// Apart from those of its close ones it overlaps where both want to go.
  Vector3 Push(const Member& member) const;

  Engine& _engine;
  std::map<int, std::unique_ptr<World>> _worlds;
  std::unordered_map<uint64_t, SurfaceRecord> _surfaces;
  std::vector<Ref<NavLink>> _linkIds;  // a link's id is its place here
  std::unordered_map<uint64_t, uint32_t> _linkIdOf;
  std::vector<AgentSlot> _agents;
  std::vector<int> _freeSlots;
  // The crowd's grid, rebuilt every frame: the members by cell of a hashed table.
  std::vector<Member> _members;
  std::vector<uint32_t> _cellStart;  // first of each bucket's members in _byCell, and one past the last
  /// A member as its neighbours read it, kept in its bucket's run of the grid.
  struct Placed {
    Vector3 at;
    float velocityX, velocityZ;  // [Units: m/s]
    float radius, height;        // [Units: m]
    uint32_t member;             // in _members
    const World* world;
  };
  std::vector<Placed> _byCell;   // the members bucket by bucket
  std::vector<uint32_t> _fill;   // where each bucket's next member goes, while _byCell is filled
  std::vector<uint32_t> _close;  // members' close ones, member by member
  float _cellSize = 1;           // [Units: m]
  bool _dirty = false;
  uint64_t _surfacesJoined = 0;
  int _surfacesBaked = 0;
  int _surfacesLoaded = 0;
};

}  // namespace platform::detour
