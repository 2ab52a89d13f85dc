#pragma once
// Navigation: walkable surfaces baked from the geometry below them, links between surfaces,
// agents that walk the result, and queries on it.
//
// Each agent type has a navigation world of its own, made of the active surfaces and links
// of that type. Surfaces and links join when their object becomes active and leave when it
// stops being active; the world catches up once per frame, and before any query.
//
// Agents move in the navigation service's frame update, after the components' per-frame
// step. An agent with automatic link traversal switched off stops on a link it reaches
// (isOnOffMeshLink) until game code has moved it across and calls CompleteOffMeshLink.

#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class Navigation;
namespace detour {
class NavigationCore;
class World;
NavigationCore& CoreOf(Navigation& navigation);
}  // namespace detour

/// Area numbers; "Walkable" 0, "Not Walkable" 1 (never walked), "Jump" 2. Areas 0..15.
inline constexpr int kWalkableArea = 0;
inline constexpr int kNotWalkableArea = 1;
inline constexpr int kJumpArea = 2;
inline constexpr int kAreaCount = 16;
/// Area mask admitting every area.
inline constexpr int kAllAreas = -1;
/// Agents that one navigation world moves at most; one more stands still.
inline constexpr int kMostNavigationAgents = 8192;

/// Which part of the navigation a query may use.
struct NavQueryFilter {
  int areaMask = kAllAreas;  // bit i admits area i
  int agentTypeID = 0;       // the world searched
};

/// A point found on the navigation mesh.
struct NavHit {
  Vector3 position;
  float distance = 0;  // m, from the query point
  int area = 0;
};

class NavLink;

/// Whether the navigation joined a link to a floor at each of its ends: an agent takes only a
/// link joined at both.
struct NavLinkJoins {
  bool start = false;
  bool end = false;
};

/// The link an agent stands on, in its direction of travel.
struct OffMeshLinkData {
  bool valid = false;
  Vector3 startPos;  // on the mesh, where the agent left it
  Vector3 endPos;    // on the mesh, where the agent lands
  Ref<NavLink> link;
};

/// Implemented by components whose object stands in agents' way, such as a prop: the boxes of
/// its colliders are cut out of the surfaces of its tree that they stand on when those bake, and
/// again wherever the object comes to after it is pushed or falls (a few times a second while it
/// moves), so that agents walk round it.
class NavCarver {
 public:
  virtual ~NavCarver() = default;
};

/// A walkable surface: bakes the geometry of every GeometrySource in its object's subtree
/// (including its own object) the first time it becomes active. Only the part its own position
/// stands on (or, with none within a metre across and two up or down, its largest part) is
/// walked, with all that neighbours and links join to it: the rest, such as room found inside
/// a solid block, is never found by queries or paths.
class NavSurface : public Component {
 public:
  int agentTypeID = 0;
  int defaultArea = kWalkableArea;
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentClimb = 0.4f;
  float agentSlope = 45.0f;

  /// Bounds of the baked navigation data in the surface's own space (rotation and scale of
  /// the surface included); zero before the first bake or when nothing was walkable.
  Bounds navMeshDataBounds() const { return _state.value.bounds; }
  bool isBaked() const { return _state.value.baked; }
  /// Bakes again now, e.g. after the geometry below has changed.
  void Bake();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class detour::NavigationCore;
  struct State {
    Bounds bounds;
    bool baked = false;
  };
  NotCopied<State> _state;
};

/// A link between two points, usually on different surfaces; its start must lie on a surface
/// of the same agent type, its end within reach of one.
class NavLink : public Component {
 public:
  Vector3 startPoint;
  Vector3 endPoint{0, 0, 1};
  bool bidirectional = true;
  int area = kJumpArea;
  float snapRadius = 0.5f;
  int agentTypeID = 0;

  Vector3 startPosition() const { return transform().TransformPoint(startPoint); }
  Vector3 endPosition() const { return transform().TransformPoint(endPoint); }

  void OnEnable() override;
  void OnDisable() override;
};

/// An agent walking the navigation world of its type. Its object's position is its pivot,
/// baseOffset above the mesh; moving the object from code puts the agent there.
class NavAgent : public Component {
 public:
  float speed = 3.5f;
  float angularSpeed = 120.0f;
  float acceleration = 8.0f;
  float stoppingDistance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;
  float baseOffset = 0.0f;
  int agentTypeID = 0;
  int areaMask = kAllAreas;
  bool autoTraverseOffMeshLink = true;
  bool obstacleAvoidance = true;
  bool isStopped = false;

  /// Asks for a path to the nearest walkable point of target; false while the agent is not
  /// active.
  bool SetDestination(Vector3 target);
  /// The last destination asked for; the agent's position when there is none.
  Vector3 destination() const;
  /// A destination is set but its path is not computed yet.
  bool pathPending() const { return _state.value.pathPending; }
  /// Walking a path; false once arrived (and while braking after arrival).
  bool hasPath() const { return _state.value.hasPath; }
  Vector3 velocity() const { return _state.value.velocity; }
  bool isOnNavMesh() const { return _state.value.onNavMesh; }
  bool isOnOffMeshLink() const { return _state.value.link.valid; }
  OffMeshLinkData currentOffMeshLinkData() const { return _state.value.link; }
  /// Length of path still ahead (m), to its end; infinite while there is no path.
  float remainingDistance() const;

  /// Puts the agent at the link's end and goes on along its path; nothing off a link.
  void CompleteOffMeshLink();
  /// Moves the agent to the nearest walkable point of position, dropping its path.
  bool Warp(Vector3 position);
  void ResetPath();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class detour::NavigationCore;
  struct State {
    int slot = -1;  // in the navigation service, while enabled
    Vector3 destination;
    bool hasDestination = false;
    bool pathPending = false;
    bool hasPath = false;
    bool onNavMesh = false;
    Vector3 velocity;
    float remainingDistance = std::numeric_limits<float>::infinity();
    OffMeshLinkData link;
  };
  NotCopied<State> _state;
};

/// Counters of the navigation service, for tests and benchmarks.
struct NavigationStats {
  int surfacesBaked = 0;     // surfaces baked since the service started
  int surfacesLoaded = 0;    // surfaces read back from the navigation cache instead
  uint64_t tilesPacked = 0;  // tiles packed into the worlds' meshes since the service started
  int polygons = 0;          // in the worlds' meshes now
  int islandPolygons = 0;    // of those, out of reach of every surface's main part and never walked
  int crowdAgents = 0;       // agents steering among the others (obstacle avoidance on)
  int soloAgents = 0;        // agents walking their path on their own
};

/// The navigation service: engine.Service<Navigation>().
class Navigation final : public Subsystem {
 public:
  explicit Navigation(Engine& engine);
  ~Navigation() override;
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  /// Area number for "Walkable", "Not Walkable" or "Jump"; -1 for an unknown name.
  static int GetAreaFromName(std::string_view name);

  /// Nearest point of the mesh within radius of point, or none.
  std::optional<NavHit> SamplePosition(Vector3 point, float radius, NavQueryFilter filter = {});
  /// Corner points of the shortest path between the mesh points nearest to from and to
  /// (ending as close to to as the mesh allows); empty when from is not near the mesh.
  std::vector<Vector3> FindPath(Vector3 from, Vector3 to, NavQueryFilter filter = {});

  /// The walkable triangles of an agent type's mesh as it stands now, three corners each, for
  /// a view of it; empty while no surface of that type is on.
  std::vector<Vector3> WalkableTriangles(int agentTypeID);

  /// Brings the worlds up to date with the surfaces and links switched on and off since.
  void Refresh();
  void FrameUpdate(float deltaTime) override;

  NavigationStats stats();

 private:
  friend detour::NavigationCore& detour::CoreOf(Navigation& navigation);
  std::unique_ptr<detour::NavigationCore> _core;
};

/// Surfaces outside any scene baked together (through the navigation cache) over the bake's
/// threads, for the probes that add them next: a level's check adds its surfaces to a probe per
/// station, which would bake them one after the other.
class NavigationBakes {
 public:
  explicit NavigationBakes(std::span<const NavSurface* const> surfaces);
  ~NavigationBakes();
  NavigationBakes(const NavigationBakes&) = delete;
  NavigationBakes& operator=(const NavigationBakes&) = delete;

 private:
  friend class NavigationProbe;
  struct Store;
  std::unique_ptr<Store> _store;
};

/// Paths over surfaces and links that are not in a scene, such as a level template's: each
/// surface bakes (through the navigation cache) its geometry where it stands in its tree, into
/// worlds of the probe's own. For checks of data before it is played; no engine is involved.
class NavigationProbe {
 public:
  /// A surface added takes its bake from bakes (which must outlive the probe) when it was baked
  /// there as it stands now.
  explicit NavigationProbe(const NavigationBakes* bakes = nullptr);
  ~NavigationProbe();
  NavigationProbe(const NavigationProbe&) = delete;
  NavigationProbe& operator=(const NavigationProbe&) = delete;

  void Add(const NavSurface& surface);
  void Add(const NavLink& link);
  /// As Navigation::FindPath, over what was added.
  std::vector<Vector3> FindPath(Vector3 from, Vector3 to, NavQueryFilter filter = {});
  /// As Navigation::SamplePosition, over what was added.
  std::optional<NavHit> SamplePosition(Vector3 point, float radius, NavQueryFilter filter = {});
  /// How the navigation joined a link that was added; neither end for one it left out, or one
  /// never added.
  NavLinkJoins Joins(const NavLink& link);

 private:
  struct Worlds;
  // The world of an agent type with the links added so far; null when nothing of it was added.
  detour::World* Ready(int agentType);
  std::unique_ptr<Worlds> _worlds;
};

}  // namespace platform
