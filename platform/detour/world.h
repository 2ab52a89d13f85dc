#pragma once
// The navigation world of one agent type: a tiled Detour mesh holding the tiles of the active
// surfaces (several surfaces over the same ground stack as layers), the links packed into the
// tile their start lies on, and the queries that agents walk it by.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "platform/detour/bake.h"
#include "platform/log.h"
#include "platform/navigation.h"

namespace platform::detour {

struct LinkDesc {
  uint32_t id = 0;  // the core's number for the link component
  Vector3 start, end;
  float radius = 0.5f;
  int area = kJumpArea;
  bool bidirectional = true;
  friend bool operator==(const LinkDesc&, const LinkDesc&) = default;
};

/// A vertex of a path walked alone: a corner, or where the path crosses into another polygon.
struct PathVertex {
  Vector3 point;
  Vector3 ahead;        // unit, towards the next vertex; zero at the end
  float along = 0;      // along the path from its start [Units: m]
  dtPolyRef ref = 0;    // the polygon or link entered here
  uint8_t flags = 0;    // DT_STRAIGHTPATH_*
  bool corner = false;  // the path turns here, seen from above, or starts, ends, or takes or leaves a link
};

class World {
 public:
  explicit World(Log& log);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// Adds the surface's tiles, without links until the next SetLinks. The baked data must
  /// outlive its membership. seed is the surface's own position: the part of the mesh it
  /// stands on is kept when islands are dropped.
  void AddSurface(uint64_t surface, const BakedSurface& baked, Vector3 seed);
  void RemoveSurface(uint64_t surface);
  /// The active links; only tiles whose links changed are packed again.
  void SetLinks(std::span<const LinkDesc> links);
  /// Whether Detour joined the link of that id, of the last SetLinks, to a floor at its start
  /// and at its end; neither for a link it left out.
  NavLinkJoins Joins(uint32_t id) const;
  /// Bumped by every change of the mesh.
  uint64_t version() const { return _version; }
  /// Tiles packed since the world was made (tests and benchmarks watch rebuilds with it).
  uint64_t packCount() const { return _packCount; }
  /// Polygons in the mesh, and how many of them are islands out of reach.
  int polygonCount() const { return _polygonCount; }
  int islandCount() const { return _islandCount; }
  /// Closes every polygon that cannot be reached from the main part of any surface (the part
  /// its seed stands on or, with none near, its largest part), through neighbours and links.
  /// Recast leaves such islands wherever a solid block has room for an agent inside or on top.
  void DropIslands();

  /// The open ground polygons as triangles, three corners each.
  std::vector<Vector3> WalkableTriangles() const;
  std::optional<NavHit> Nearest(Vector3 point, float radius, uint16_t includeFlags) const;
  std::vector<Vector3> FindPath(Vector3 from, Vector3 to, uint16_t includeFlags) const;
  /// The path from from to the mesh point nearest to to (or as near as the mesh allows), with
  /// a vertex wherever it enters another polygon; false when either end is off the mesh.
  bool WalkPath(Vector3 from, Vector3 to, const dtQueryFilter& filter, std::vector<PathVertex>& path) const;
  /// Nearest polygon within the box any agent is placed from, and the point on it.
  dtPolyRef NearestPoly(Vector3 point, const dtQueryFilter& filter, Vector3& onMesh) const;
  /// Walks from start, on polygon from, towards end as far as the mesh lets it, sliding along
  /// the walls it meets; at on the mesh, with the mesh's height there. The polygon it ends on,
  /// 0 when from is no longer in the mesh.
  dtPolyRef MoveAlongSurface(dtPolyRef from, Vector3 start, Vector3 end, const dtQueryFilter& filter,
                             Vector3& at) const;
  /// Whether the straight line from start, on polygon from, to end stays on the mesh.
  bool InStraightReach(dtPolyRef from, Vector3 start, Vector3 end, const dtQueryFilter& filter) const;
  /// The core's number for the link behind a link polygon; ~0 for none.
  uint32_t LinkId(dtPolyRef link) const;

  /// Counts an agent into the crowd that steers round each other; false when the crowd already
  /// holds kMostAgents.
  bool JoinCrowd();
  void LeaveCrowd() { --_crowdAgents; }
  /// Most agents one world's crowd holds.
  static constexpr int kMostAgents = kMostNavigationAgents;
  /// The filter of an area mask, made the first time it is asked for; it lasts as long as the world.
  const dtQueryFilter& FilterFor(int areaMask);

 private:
  struct Tile {
    uint64_t surface;
    Vector3 seed;
    const TileMesh* mesh;
    int layer;
    dtTileRef ref = 0;
    std::vector<LinkDesc> links;
  };
  // How far the start of the link lies from the floor of the tile, within the reach Detour
  // joins a link's start from (its radius across, the tile's step height up or down);
  // infinite beyond it.
  float StartGap(const Tile& tile, const LinkDesc& link) const;
  bool Pack(Tile& tile);
  void Unpack(Tile& tile);

  Log& _log;
  dtNavMesh* _mesh = nullptr;
  dtNavMeshQuery* _query = nullptr;
  int _crowdAgents = 0;
  std::vector<Tile> _tiles;
  std::deque<std::pair<int, dtQueryFilter>> _filters;  // by area mask; a deque keeps them in place
  uint64_t _version = 1;
  uint64_t _packCount = 0;
  int _polygonCount = 0;
  int _islandCount = 0;
  uint64_t _islandsVersion = 0;  // version of the mesh the islands were last dropped from
};

/// A point as the three floats Detour reads.
struct F3 {
  float v[3];
  F3(Vector3 p) : v{p.x, p.y, p.z} {}
  operator const float*() const { return v; }
};
inline Vector3 ToVector(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace platform::detour
