#include "platform/detour/bake.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/detour/areas.h"

namespace platform::detour {
namespace {

// One deleter with an overload per Recast type, so that Owned frees each object with its matching
// function on every early return of BakeTile.
struct RecastFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using Owned = std::unique_ptr<T, RecastFree>;

// 16 m / 0.125 m = 128 cells. The cast truncates, so kTileSize has to stay a whole multiple of
// kCellSize for tiles to meet.
constexpr int kTileCells = static_cast<int>(kTileSize / kCellSize);
constexpr int kMaxVertsPerPoly = 6;

// The box starts inverted, so the first vertex sets both ends. Per triangle, areas has one entry,
// tris three and triBounds four; they are appended together and must stay in step.
struct Geometry {
  std::vector<float> verts;      // x, y, z per vertex
  std::vector<int> tris;         // walkable or not, all of them
  std::vector<uint8_t> areas;    // Recast's walkable mark per triangle
  std::vector<float> triBounds;  // min x, min z, max x, max z per triangle
  float bmin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float bmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
};

Geometry Prepare(std::span<const Vector3> vertices, std::span<const uint32_t> indices, float slopeDegrees) {
  Geometry g;
  g.verts.reserve(vertices.size() * 3);
  for (Vector3 v : vertices) {
    g.verts.insert(g.verts.end(), {v.x, v.y, v.z});
    for (int i = 0; i < 3; ++i) {
      g.bmin[i] = std::min(g.bmin[i], v[i]);
      g.bmax[i] = std::max(g.bmax[i], v[i]);
    }
  }
  // A face is walkable when the vertical share of its unit normal reaches this: 45 degrees gives
  // about 0.707, and 0 degrees admits level faces alone.
  const float minUp = std::cos(Clamp(slopeDegrees, 0.0f, 90.0f) * kDeg2Rad);
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    // A triangle naming a missing vertex is dropped here, before the index is used to read.
    if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
    Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    float len = n.magnitude();
    // fabs lets either winding count. The length test comes first, so a triangle with no area is
    // marked unwalkable instead of dividing by zero.
    bool walkable = len > 1e-12f && std::fabs(n.y) / len >= minUp;
    // Steep triangles stay in the list, since as voxels they still form walls and ceilings that
    // limit the floor around them.
    g.tris.insert(g.tris.end(), {int(a), int(b), int(c)});
    g.areas.push_back(walkable ? RC_WALKABLE_AREA : RC_NULL_AREA);
    Vector3 lo = Vector3::Min(Vector3::Min(vertices[a], vertices[b]), vertices[c]);
    Vector3 hi = Vector3::Max(Vector3::Max(vertices[a], vertices[b]), vertices[c]);
    g.triBounds.insert(g.triBounds.end(), {lo.x, lo.z, hi.x, hi.z});
  }
  return g;
}

// The outline of an obstacle seen from above, as Recast takes a convex polygon: x, y, z per
// vertex, anticlockwise.
std::vector<float> Footprint(const BakeObstacle& obstacle) {
  std::array<Vector3, 8> p = obstacle.corners;
  std::sort(p.begin(), p.end(), [](Vector3 a, Vector3 b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
  auto turn = [](Vector3 o, Vector3 a, Vector3 b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); };
  std::vector<Vector3> hull;
  for (int pass = 0; pass < 2; ++pass) {
    const size_t start = hull.size();
    for (Vector3 v : p) {
      while (hull.size() >= start + 2 && turn(hull[hull.size() - 2], hull.back(), v) <= 0) hull.pop_back();
      hull.push_back(v);
    }
    hull.pop_back();
    std::reverse(p.begin(), p.end());
  }
  std::vector<float> verts;
  for (Vector3 v : hull) verts.insert(verts.end(), {v.x, v.y, v.z});
  return verts;
}

// Cells round a tile that its bake reads as well, so that what stands just outside it still
// keeps agents their radius away.
int BorderCells(const BakeSettings& s) { return std::max(0, int(std::ceil(s.agentRadius / kCellSize))) + 3; }

// The box round the walkable polygons of the tiles, and why nothing is walkable when none is.
void Finish(BakedSurface& baked) {
  Vector3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (const TileMesh& tile : baked.tiles)
    for (size_t i = 0; i + 2 < tile.detailVerts.size(); i += 3) {
      Vector3 p{tile.detailVerts[i], tile.detailVerts[i + 1], tile.detailVerts[i + 2]};
      lo = Vector3::Min(lo, p);
      hi = Vector3::Max(hi, p);
    }
  baked.error = baked.tiles.empty() ? "nothing walkable below the surface" : "";
  baked.bounds = baked.tiles.empty() ? Bounds{} : Bounds::FromMinMax(lo, hi);
}

// Why the geometry cannot be baked at all, or "".
std::string Unbakeable(const Geometry& g) {
  if (g.tris.empty()) return "no geometry below the surface";
  if (!(g.bmax[0] - g.bmin[0] < 1e5f) || !(g.bmax[2] - g.bmin[2] < 1e5f))
    return "geometry is spread over more than 100 km";
  return "";
}

// One tile through the whole Recast pipeline; false with no error for a tile with no floor.
bool BakeTile(rcContext& ctx, const Geometry& g, const BakeSettings& s, std::span<const BakeObstacle> obstacles, int tx,
              int ty, TileMesh& out, std::string& error) {
  rcConfig cfg{};
  cfg.cs = kCellSize;
  cfg.ch = kCellHeight;
  cfg.walkableSlopeAngle = s.agentSlope;
  cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / kCellHeight)));
  cfg.walkableClimb = std::max(0, int(std::floor(s.agentClimb / kCellHeight)));
  cfg.walkableRadius = std::max(0, int(std::ceil(s.agentRadius / kCellSize)));
  cfg.maxEdgeLen = int(12.0f / kCellSize);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = kMaxVertsPerPoly;
  cfg.tileSize = kTileCells;
  cfg.borderSize = BorderCells(s);
  cfg.detailSampleDist = kCellSize * 6;
  cfg.detailSampleMaxError = kCellHeight;
  // The tile's own cells and a border round them, which its bake reads.
  const int border = cfg.borderSize;
  int x0 = tx * kTileCells - border, x1 = (tx + 1) * kTileCells + border;
  int z0 = ty * kTileCells - border, z1 = (ty + 1) * kTileCells + border;
  std::vector<int> tris;
  std::vector<uint8_t> areas;
  float lo[2] = {FLT_MAX, FLT_MAX}, hi[2] = {-FLT_MAX, -FLT_MAX};
  for (size_t t = 0; t < g.areas.size(); ++t) {
    const float* b = &g.triBounds[t * 4];
    if (b[2] < x0 * kCellSize || b[0] > x1 * kCellSize || b[3] < z0 * kCellSize || b[1] > z1 * kCellSize) continue;
    tris.insert(tris.end(), g.tris.begin() + t * 3, g.tris.begin() + t * 3 + 3);
    areas.push_back(g.areas[t]);
    lo[0] = std::min(lo[0], b[0]), lo[1] = std::min(lo[1], b[1]);
    hi[0] = std::max(hi[0], b[2]), hi[1] = std::max(hi[1], b[3]);
  }
  if (std::find(areas.begin(), areas.end(), RC_WALKABLE_AREA) == areas.end()) return false;
  // The voxels reach only as far as those triangles do, and a border's width of empty cells
  // beyond, on the same cells: a table or a bench is a small part of a tile, and most stages
  // of the bake walk every cell.
  x0 = std::max(x0, int(std::floor(lo[0] / kCellSize)) - border - 1);
  x1 = std::min(x1, int(std::ceil(hi[0] / kCellSize)) + border + 1);
  z0 = std::max(z0, int(std::floor(lo[1] / kCellSize)) - border - 1);
  z1 = std::min(z1, int(std::ceil(hi[1] / kCellSize)) + border + 1);
  cfg.width = x1 - x0;
  cfg.height = z1 - z0;
  cfg.bmin[0] = x0 * kCellSize;
  cfg.bmin[1] = g.bmin[1];
  cfg.bmin[2] = z0 * kCellSize;
  cfg.bmax[0] = x1 * kCellSize;
  cfg.bmax[1] = g.bmax[1] + s.agentHeight;
  cfg.bmax[2] = z1 * kCellSize;

  Owned<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
      !rcRasterizeTriangles(&ctx, g.verts.data(), int(g.verts.size() / 3), tris.data(), areas.data(), int(areas.size()),
                            *solid, cfg.walkableClimb)) {
    error = "could not voxelise the geometry";
    return false;
  }
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
      !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    error = "could not partition the walkable area";
    return false;
  }
  for (const BakeObstacle& obstacle : obstacles) {
    float bottom = obstacle.corners[0].y, top = bottom;
    for (Vector3 c : obstacle.corners) {
      bottom = std::min(bottom, c.y);
      top = std::max(top, c.y);
    }
    const std::vector<float> footprint = Footprint(obstacle);
    if (footprint.size() < 9) continue;
    // Grown by the agents' radius, as the erosion keeps them from a wall.
    std::vector<float> grown(footprint.size() * 4 + 3 * 16);
    const int count = rcOffsetPoly(footprint.data(), int(footprint.size() / 3), s.agentRadius, grown.data(),
                                   int(grown.size() / 3));
    if (count >= 3) rcMarkConvexPolyArea(&ctx, grown.data(), count, bottom - s.agentClimb, top, RC_NULL_AREA, *chf);
  }
  if (!rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = "could not partition the walkable area";
    return false;
  }
  solid.reset();
  Owned<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    error = "could not trace the walkable outlines";
    return false;
  }
  if (cset->nconts == 0) return false;
  Owned<rcPolyMesh> pmesh(rcAllocPolyMesh());
  Owned<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!pmesh || !dmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) ||
      !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    error = "could not build the walkable polygons";
    return false;
  }
  if (pmesh->npolys == 0 || pmesh->nverts == 0) return false;
  if (pmesh->nverts >= 0xffff || pmesh->npolys > kMaxPolysPerTile) {
    error = "a tile holds more polygons than the navigation mesh can address";
    return false;
  }

  // The tile keeps the whole tile's box, which the navigation mesh takes links by, and its
  // vertices count cells from that box's corner.
  out.x = tx;
  out.y = ty;
  out.bmin[0] = tx * kTileSize, out.bmin[1] = pmesh->bmin[1], out.bmin[2] = ty * kTileSize;
  out.bmax[0] = (tx + 1) * kTileSize, out.bmax[1] = pmesh->bmax[1], out.bmax[2] = (ty + 1) * kTileSize;
  out.nvp = pmesh->nvp;
  out.vertCount = pmesh->nverts;
  out.polyCount = pmesh->npolys;
  out.verts.assign(pmesh->verts, pmesh->verts + pmesh->nverts * 3);
  const auto shiftX = uint16_t(x0 + border - tx * kTileCells), shiftZ = uint16_t(z0 + border - ty * kTileCells);
  for (size_t v = 0; v < out.verts.size(); v += 3) {
    out.verts[v] += shiftX;
    out.verts[v + 2] += shiftZ;
  }
  out.polys.assign(pmesh->polys, pmesh->polys + pmesh->npolys * 2 * pmesh->nvp);
  out.areas.assign(pmesh->npolys, uint8_t(s.area));
  out.flags.assign(pmesh->npolys, AreaFlags(s.area));
  out.detailMeshes.assign(dmesh->meshes, dmesh->meshes + dmesh->nmeshes * 4);
  out.detailVerts.assign(dmesh->verts, dmesh->verts + dmesh->nverts * 3);
  out.detailTris.assign(dmesh->tris, dmesh->tris + dmesh->ntris * 4);
  out.walkableHeight = cfg.walkableHeight * cfg.ch;
  out.walkableRadius = cfg.walkableRadius * cfg.cs;
  out.walkableClimb = cfg.walkableClimb * cfg.ch;
  return true;
}

// The web build has no threads: starting one there aborts.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreadsExist = false;
#else
constexpr bool kThreadsExist = true;
#endif

// The processors this process may run on: a run pinned to two of many gets two threads.
unsigned ProcessorsAllowed() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// Runs job(0) .. job(count - 1) over up to `threads` threads, this one among them; without
// threads, or out of them, this one runs whatever the others do not.
void RunJobs(size_t count, unsigned threads, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next++) < count;) job(k);
  };
  const size_t wanted = kThreadsExist ? std::min<size_t>({count, threads, ProcessorsAllowed()}) : 1;
  std::vector<std::thread> helpers;
  try {
    while (helpers.size() + 1 < wanted) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Those started share the rest.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

BakedSurface Bake(const BakeInput& input) { return std::move(BakeAll({&input, 1}).front()); }

std::vector<BakedSurface> BakeAll(std::span<const BakeInput> inputs, unsigned threads) {
  std::vector<BakedSurface> baked(inputs.size());
  std::vector<Geometry> geometries(inputs.size());
  struct Job {
    size_t surface;
    int tx, ty;
    TileMesh tile;
    bool made = false;
    std::string error;
  };
  std::vector<Job> jobs;  // each surface's tiles in a row, in the order they are kept
  for (size_t i = 0; i < inputs.size(); ++i) {
    Geometry& g = geometries[i] = Prepare(inputs[i].vertices, inputs[i].indices, inputs[i].settings.agentSlope);
    if (std::string why = Unbakeable(g); !why.empty()) {
      baked[i].error = std::move(why);
      continue;
    }
    const int x0 = int(std::floor(g.bmin[0] / kTileSize)), x1 = int(std::floor(g.bmax[0] / kTileSize));
    const int y0 = int(std::floor(g.bmin[2] / kTileSize)), y1 = int(std::floor(g.bmax[2] / kTileSize));
    for (int ty = y0; ty <= y1; ++ty)
      for (int tx = x0; tx <= x1; ++tx) jobs.push_back({i, tx, ty, {}, false, {}});
  }
  RunJobs(jobs.size(), threads, [&](size_t k) {
    Job& job = jobs[k];
    const BakeInput& input = inputs[job.surface];
    rcContext ctx(false);
    job.made = BakeTile(ctx, geometries[job.surface], input.settings, input.obstacles, job.tx, job.ty, job.tile,
                        job.error);
  });

  std::vector<bool> failed(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) failed[i] = !baked[i].error.empty();
  for (Job& job : jobs) {
    if (failed[job.surface]) continue;  // a tile before failed: the surface has nothing
    BakedSurface& surface = baked[job.surface];
    if (job.made)
      surface.tiles.push_back(std::move(job.tile));
    else if (!job.error.empty()) {
      surface = BakedSurface{{}, {}, job.error};
      failed[job.surface] = true;
    }
  }
  for (size_t i = 0; i < inputs.size(); ++i)
    if (!failed[i]) Finish(baked[i]);
  return baked;
}

void BakeAgainOver(BakedSurface& baked, const BakeInput& input, const Bounds& area) {
  const auto& [vertices, indices, settings, obstacles] = input;
  const Geometry g = Prepare(vertices, indices, settings.agentSlope);
  if (std::string why = Unbakeable(g); !why.empty()) {
    baked = BakedSurface{{}, {}, std::move(why)};
    return;
  }
  // The tiles whose bake reads anything in the area, among those the geometry spans.
  const float border = BorderCells(settings) * kCellSize;
  auto tileOf = [](float at) { return int(std::floor(at / kTileSize)); };
  const int x0 = std::max(tileOf(g.bmin[0]), tileOf(area.min().x - border));
  const int x1 = std::min(tileOf(g.bmax[0]), tileOf(area.max().x + border));
  const int y0 = std::max(tileOf(g.bmin[2]), tileOf(area.min().z - border));
  const int y1 = std::min(tileOf(g.bmax[2]), tileOf(area.max().z + border));
  std::erase_if(baked.tiles, [&](const TileMesh& t) { return t.x >= x0 && t.x <= x1 && t.y >= y0 && t.y <= y1; });
  rcContext ctx(false);
  std::string error;
  for (int ty = y0; ty <= y1; ++ty)
    for (int tx = x0; tx <= x1; ++tx) {
      TileMesh tile;
      if (BakeTile(ctx, g, settings, obstacles, tx, ty, tile, error))
        baked.tiles.push_back(std::move(tile));
      else if (!error.empty()) {
        baked = BakedSurface{{}, {}, error};
        return;
      }
    }
  std::sort(baked.tiles.begin(), baked.tiles.end(),
            [](const TileMesh& a, const TileMesh& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
  Finish(baked);
}

}  // namespace platform::detour
