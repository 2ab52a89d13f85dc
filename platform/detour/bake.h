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

/// What one surface's bake reads: world-space triangles, of either winding (floors where their
/// slope allows), the settings, and the obstacles cut out of the floors with the agents' radius
/// around them.
struct BakeInput {
  std::span<const Vector3> vertices;
  std::span<const uint32_t> indices;
  BakeSettings settings;
  std::span<const BakeObstacle> obstacles;
};

/// Threads a bake spreads its tiles over: a level's surfaces have a few dozen tiles at most.
inline constexpr unsigned kBakeThreads = 4;

/// Bakes one surface, its tiles side by side.
BakedSurface Bake(const BakeInput& input);
/// Bakes several surfaces at once, all their tiles side by side over up to `threads` threads
/// (fewer where the machine has fewer cores); the same, byte for byte, as baking them one after
/// the other on one thread.
std::vector<BakedSurface> BakeAll(std::span<const BakeInput> inputs, unsigned threads = kBakeThreads);
/// Bakes again, from the same input, the tiles of baked that what lies in area (world space)
/// reaches, with the obstacles as they are now; the other tiles stay as they were. For a surface
/// cut again round an obstacle that moved within area.
void BakeAgainOver(BakedSurface& baked, const BakeInput& input, const Bounds& area);

}  // namespace platform::detour
