#pragma once
// Baking walkable geometry into navigation tiles with Recast. Runtime code never needs this
// file: what it produces is plain data that the navigation world packs into its mesh.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/math.h"

namespace platform::detour {

/// Width of one navigation tile along x and z, shared by every surface of a world. [Units: m]
inline constexpr float kTileSize = 16.0f;
/// Horizontal size of a voxel while baking. [Units: m]
inline constexpr float kCellSize = 0.125f;
/// Vertical size of a voxel while baking. [Units: m]
inline constexpr float kCellHeight = 0.05f;

struct BakeSettings {
  float agentRadius = 0.5f;  // the walkable area keeps this far from walls [Units: m]
  float agentHeight = 2.0f;  // lowest ceiling walked under [Units: m]
  float agentClimb = 0.4f;   // highest step walked up [Units: m]
  float agentSlope = 45.0f;  // steepest walkable incline [Units: degrees]
  int area = 0;              // area number of every polygon, 0..15
};

/// A solid that stands in agents' way, as the corners of a box in the world: the floor below
/// its footprint, up to a step below its bottom, is left out of the bake.
struct BakeObstacle {
  std::array<Vector3, 8> corners;
  friend bool operator==(const BakeObstacle&, const BakeObstacle&) = default;
};

/// One tile of a baked surface: a polygon mesh with its height detail, not yet packed.
struct TileMesh {
  int x = 0, y = 0;        // place in the tile grid (y along world z)
  float bmin[3], bmax[3];  // tile bounds; y spans the geometry
  int nvp = 0;
  int vertCount = 0, polyCount = 0;
  std::vector<uint16_t> verts, polys, flags;
  std::vector<uint8_t> areas;
  std::vector<uint32_t> detailMeshes;
  std::vector<float> detailVerts;
  std::vector<uint8_t> detailTris;
  float walkableHeight = 0, walkableRadius = 0, walkableClimb = 0;
};

struct BakedSurface {
  std::vector<TileMesh> tiles;
  /// World-space box around the walkable polygons; zero size when nothing is walkable.
  Bounds bounds;
  /// Why nothing could be baked, or empty.
  std::string error;
};

/// Bakes world-space triangles; triangles of either winding count as floors when their slope
/// allows. The obstacles are cut out of the floors, with the agents' radius around them.
BakedSurface Bake(std::span<const Vector3> vertices, std::span<const uint32_t> indices, const BakeSettings& settings,
                  std::span<const BakeObstacle> obstacles = {});
/// Bakes again, from the same triangles and settings, the tiles of baked that what lies in area
/// (world space) reaches, with the obstacles as they are now; the other tiles stay as they were.
/// For a surface cut again round an obstacle that moved within area.
void BakeAgainOver(BakedSurface& baked, std::span<const Vector3> vertices, std::span<const uint32_t> indices,
                   const BakeSettings& settings, std::span<const BakeObstacle> obstacles, const Bounds& area);

}  // namespace platform::detour
