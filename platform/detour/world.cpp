/*
 * Packs baked surface tiles and links into one Detour mesh and answers paths, nearest points and
 * short moves on it. AddSurface lays the tiles, SetLinks then gives each link to at most one of
 * them and packs that tile again, and DropIslands last clears the flags of floor that no surface
 * keeps, so that query filters pass it by. The tiles point at meshes owned by the caller, which
 * must outlive them here. Adding or removing a surface or changing links raises the version, by
 * which agents learn that their polygon references may be stale and DropIslands that it has work
 * again.
 */
#include "platform/detour/world.h"

#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <string>

#include "platform/detour/areas.h"

namespace platform::detour {
namespace {

// How far from the mesh an agent or a path end may stand to be put on it. [Units: m]
constexpr float kAgentReach[3] = {4.0f, 3.0f, 4.0f};
// A route through more polygons is cut to its first 512, and the path then ends on the last of
// them.
constexpr int kMaxPathPolys = 512;
constexpr int kQueryNodes = 4096;
// How far from the mesh path ends may be looked for. [Units: m]
constexpr float kPathSnap[3] = {2.0f, 4.0f, 2.0f};
// How far from its seed a surface's main part may lie. [Units: m]
constexpr float kSeedReach[3] = {1.0f, 2.0f, 1.0f};

// Area of a polygon seen from above. [Units: m^2]
float PlanArea(const dtMeshTile& tile, const dtPoly& poly) {
  // The cross products of the edges add up to twice the area, signed by the winding. A rectangle
  // of 2 by 3 with a corner at the origin gives 0 + 6 + 6 + 0 = 12, so 6.
  float area = 0;
  for (int i = 0; i < poly.vertCount; ++i) {
    const float* a = &tile.verts[poly.verts[i] * 3];
    const float* b = &tile.verts[poly.verts[(i + 1) % poly.vertCount] * 3];
    area += a[0] * b[2] - b[0] * a[2];
  }
  return std::abs(area) * 0.5f;
}

}  // namespace

World::World(Log& log) : _log(log) {
  _mesh = dtAllocNavMesh();
  // The origin stays zero, so tile 0, 0 begins at the world's origin. SetLinks relies on this when
  // it finds a link's tile by dividing by the tile size alone.
  dtNavMeshParams params{};
  params.tileWidth = params.tileHeight = kTileSize;
  params.maxTiles = kMaxTiles;
  params.maxPolys = kMaxPolysPerTile;
  _query = dtAllocNavMeshQuery();
  if (!_mesh || dtStatusFailed(_mesh->init(&params)) || !_query || dtStatusFailed(_query->init(_mesh, kQueryNodes)))
    _log.Error("navigation: could not set up a navigation world");
}

World::~World() {
  // The query refers to the mesh, so it goes first.
  dtFreeNavMeshQuery(_query);
  dtFreeNavMesh(_mesh);
}

// Only counts places: a caller that got true must give its place back through LeaveCrowd, as Place
// and LeaveCrowd of the walker do.
bool World::JoinCrowd() {
  if (_crowdAgents >= kMostAgents) return false;
  ++_crowdAgents;
  return true;
}

void World::AddSurface(uint64_t surface, const BakedSurface& baked, Vector3 seed) {
  for (const TileMesh& mesh : baked.tiles) {
    int layer = 0;
    // Detour tells tiles apart by x, y and layer, so a second surface over the same place takes
    // the next free layer: the first gets 0, the second 1. A layer freed by RemoveSurface is taken
    // again.
    while (std::any_of(_tiles.begin(), _tiles.end(),
                       [&](const Tile& t) { return t.mesh->x == mesh.x && t.mesh->y == mesh.y && t.layer == layer; }))
      ++layer;
    // The tile keeps the address of the mesh, not a copy, because SetLinks packs from it again. A
    // ref of 0 means not packed; a tile that fails to pack stays in the list that way and the
    // other methods pass over it.
    _tiles.push_back({surface, seed, &mesh, layer, 0, {}});
    Pack(_tiles.back());
  }
  ++_version;
}

void World::RemoveSurface(uint64_t surface) {
  // Unpacked before the entries go, since the ref in the entry is the only handle by which the
  // mesh can be told to remove the tile.
  for (Tile& t : _tiles)
    if (t.surface == surface) Unpack(t);
  std::erase_if(_tiles, [surface](const Tile& t) { return t.surface == surface; });
  ++_version;
}

// Takes the whole list of links, not additions: a link missing from it disappears from the tile
// that held it. Only tiles whose own links differ are packed again, so calling it with the same
// list leaves the version alone.
void World::SetLinks(std::span<const LinkDesc> links) {
  std::vector<std::vector<LinkDesc>> wanted(_tiles.size());
  for (const LinkDesc& link : links) {
    // Rounded down rather than toward zero, so a start just below zero falls into tile -1 and not
    // into tile 0.
    const int tx = int(std::floor(link.start.x / kTileSize)), ty = int(std::floor(link.start.z / kTileSize));
    // Detour joins a link only to the floor of the tile it is packed into, and several surfaces
    // may lay a tile over the same place: the one whose floor lies nearest under the start.
    int best = -1;
    float bestGap = INFINITY;
    for (size_t i = 0; i < _tiles.size(); ++i) {
      if (_tiles[i].mesh->x != tx || _tiles[i].mesh->y != ty) continue;
      // A tile with no floor in reach has an infinite gap, which is never less than bestGap, so a
      // link with no floor under its start goes into no tile. On equal gaps the earlier tile wins.
      if (const float gap = StartGap(_tiles[i], link); gap < bestGap) {
        best = int(i);
        bestGap = gap;
      }
    }
    if (best >= 0) wanted[best].push_back(link);
  }
  bool changed = false;
  for (size_t i = 0; i < _tiles.size(); ++i) {
    if (wanted[i] == _tiles[i].links) continue;
    // Links are part of a tile's packed data, so changing them means taking the tile out and
    // adding it anew. References to its old polygons stop being valid, which is why the version
    // goes up.
    Unpack(_tiles[i]);
    _tiles[i].links = std::move(wanted[i]);
    Pack(_tiles[i]);
    changed = true;
  }
  if (changed) ++_version;
}

// Reads the connections Detour actually made, so it tells whether each end found floor, not merely
// whether the link was asked for. An id held by no packed tile gives the default result.
NavLinkJoins World::Joins(uint32_t id) const {
  NavLinkJoins joins;
  for (const Tile& t : _tiles) {
    if (!t.ref || std::none_of(t.links.begin(), t.links.end(), [id](const LinkDesc& l) { return l.id == id; }))
      continue;
    const dtMeshTile* tile = _mesh->getTileByRef(t.ref);
    for (int i = 0; i < tile->header->offMeshConCount; ++i) {
      const dtOffMeshConnection& con = tile->offMeshCons[i];
      if (con.userId != id) continue;
      // Detour links a link's polygon to the floor at its start through edge 0, at its end 1.
      for (unsigned k = tile->polys[con.poly].firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
        joins.start = joins.start || tile->links[k].edge == 0;
        joins.end = joins.end || tile->links[k].edge == 1;
      }
    }
  }
  return joins;
}

// Distance from a link's start to the nearest floor of the tile that Detour could join it to, or
// infinity if there is none. Reads the packed mesh, so the tile must be packed before its links
// are chosen.
float World::StartGap(const Tile& tile, const LinkDesc& link) const {
  if (!tile.ref) return INFINITY;
  const dtMeshTile* t = _mesh->getTileByRef(tile.ref);
  const float climb = t->header->walkableClimb;
  const dtPolyRef base = _mesh->getPolyRefBase(t);
  float nearest = INFINITY;
  for (int i = 0; i < t->header->polyCount; ++i) {
    const dtPoly& poly = t->polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND) continue;
    // Only polygons whose box meets the reach are measured, as Detour looks for them.
    Vector3 lo = ToVector(&t->verts[poly.verts[0] * 3]), hi = lo;
    for (int v = 1; v < poly.vertCount; ++v) {
      lo = Vector3::Min(lo, ToVector(&t->verts[poly.verts[v] * 3]));
      hi = Vector3::Max(hi, ToVector(&t->verts[poly.verts[v] * 3]));
    }
    if (lo.x > link.start.x + link.radius || hi.x < link.start.x - link.radius || lo.z > link.start.z + link.radius ||
        hi.z < link.start.z - link.radius || lo.y > link.start.y + climb + kCellHeight ||
        hi.y < link.start.y - climb - kCellHeight)
      continue;
    float closest[3];
    if (dtStatusFailed(_query->closestPointOnPoly(base | dtPolyRef(i), F3(link.start), closest, nullptr))) continue;
    const float across = std::hypot(closest[0] - link.start.x, closest[2] - link.start.z);
    const float up = std::abs(closest[1] - link.start.y);
    // Reach is a flat radius and a climb, tested apart, and only then combined: 0.3 m across and
    // 0.4 m up make a gap of 0.5 m, if both are within their limits.
    if (across <= link.radius && up <= climb) nearest = std::min(nearest, std::hypot(across, up));
  }
  return nearest;
}

// Three corners for each triangle. Flags are read from the mesh rather than from the area, so
// floor cleared by DropIslands is left out.
std::vector<Vector3> World::WalkableTriangles() const {
  std::vector<Vector3> corners;
  for (const Tile& t : _tiles) {
    if (!t.ref) continue;
    const dtMeshTile* tile = _mesh->getTileByRef(t.ref);
    const dtPolyRef base = _mesh->getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      unsigned short flags = 0;
      _mesh->getPolyFlags(base | dtPolyRef(i), &flags);
      if (poly.getType() != DT_POLYTYPE_GROUND || !flags) continue;
      // Polygons are convex, so a fan from vertex 0 covers them: four vertices give triangles 0,
      // 1, 2 and 0, 2, 3.
      for (int v = 2; v < poly.vertCount; ++v)
        for (int corner : {0, v - 1, v}) corners.push_back(ToVector(&tile->verts[poly.verts[corner] * 3]));
    }
  }
  return corners;
}

// Clears the flags of polygons that cannot be reached from the part each surface keeps. Areas stay
// as they are, so a later run can restore the flags and decide afresh. The version is not raised,
// since polygon references remain valid.
void World::DropIslands() {
  if (_islandsVersion == _version) return;
  _islandsVersion = _version;
  // Every packed polygon gets a number, and its walkable flags back.
  std::vector<int> first(size_t(_mesh->getMaxTiles()), -1);
  std::vector<dtPolyRef> refs;
  for (const Tile& t : _tiles) {
    if (!t.ref) continue;
    const dtMeshTile* tile = _mesh->getTileByRef(t.ref);
    // Numbers run through the tiles in order: if the first tile has 10 polygons, the second starts
    // at 10 and its polygon 3 is number 13.
    first[_mesh->decodePolyIdTile(t.ref)] = int(refs.size());
    const dtPolyRef base = _mesh->getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i) {
      refs.push_back(base | dtPolyRef(i));
      // Restored before anything is decided, because links or surfaces added since the last run
      // may have joined a dropped part to a kept one, and because the seed search below finds only
      // polygons with flags.
      _mesh->setPolyFlags(refs.back(), AreaFlags(tile->polys[i].getArea()));
    }
  }
  auto number = [&](dtPolyRef ref) {
    const int base = first[_mesh->decodePolyIdTile(ref)];
    return base < 0 ? -1 : base + int(_mesh->decodePolyIdPoly(ref));
  };
  // Parts: polygons joined through walkable neighbours and links, in either direction.
  std::vector<int> part(refs.size());
  std::iota(part.begin(), part.end(), 0);
  // Follows a polygon to the representative of its part, shortening the chain as it goes: with 4
  // pointing to 3 and 3 to root 1, asking for 4 makes it point straight to 1.
  auto root = [&part](int i) {
    while (part[i] != i) i = part[i] = part[part[i]];
    return i;
  };
  for (size_t n = 0; n < refs.size(); ++n) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    _mesh->getTileAndPolyByRefUnsafe(refs[n], &tile, &poly);
    // Polygons of an area without flags join nothing, so floor connected only through them falls
    // into separate parts.
    if (!AreaFlags(poly->getArea())) continue;
    for (unsigned k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
      const dtMeshTile* otherTile = nullptr;
      const dtPoly* other = nullptr;
      _mesh->getTileAndPolyByRefUnsafe(tile->links[k].ref, &otherTile, &other);
      const int m = number(tile->links[k].ref);
      // Joining ignores direction, so a part reached only by a one-way link is kept along with the
      // part the link starts from.
      if (m >= 0 && AreaFlags(other->getArea())) part[root(int(n))] = root(m);
    }
  }
  // Each surface keeps the part its seed stands on or, with none in reach, its largest part
  // (the inside of a thick floor may be larger than its top, so the seed decides first).
  std::vector<char> kept(refs.size(), 0);
  std::vector<float> area(refs.size(), 0.0f);
  dtQueryFilter filter;
  for (size_t i = 0; i < _tiles.size(); ++i) {
    const Tile& surfaceTile = _tiles[i];
    // All tiles of a surface carry the same seed, so the surface is handled once, at its first
    // tile.
    if (std::any_of(_tiles.begin(), _tiles.begin() + long(i),
                    [&](const Tile& t) { return t.surface == surfaceTile.surface; }))
      continue;
    dtPolyRef seed = 0;
    float onMesh[3];
    if (dtStatusSucceed(_query->findNearestPoly(F3(surfaceTile.seed), kSeedReach, &filter, &seed, onMesh)) && seed &&
        number(seed) >= 0) {
      // Marks the root only. No parts are joined after this point, so roots no longer change and
      // the last loop can look them up.
      kept[root(number(seed))] = 1;
      continue;
    }
    // Totals start over for each surface and count only its own floor, even where a part runs on
    // into another surface. Parts of 12 and 5 square metres leave the first as the largest.
    std::fill(area.begin(), area.end(), 0.0f);
    int largest = -1;
    for (const Tile& t : _tiles) {
      if (t.surface != surfaceTile.surface || !t.ref) continue;
      const dtMeshTile* tile = _mesh->getTileByRef(t.ref);
      const int base = first[_mesh->decodePolyIdTile(t.ref)];
      for (int p = 0; p < tile->header->polyCount; ++p) {
        const dtPoly& poly = tile->polys[p];
        if (poly.getType() != DT_POLYTYPE_GROUND || !AreaFlags(poly.getArea())) continue;
        const int r = root(base + p);
        area[r] += PlanArea(*tile, poly);
        if (largest < 0 || area[r] > area[largest]) largest = r;
      }
    }
    if (largest >= 0) kept[largest] = 1;
  }
  // Counts the polygons dropped, not the parts. Polygons that had no flags anyway are left out,
  // while _polygonCount takes in everything packed, link polygons too.
  _islandCount = 0;
  for (size_t n = 0; n < refs.size(); ++n) {
    if (kept[root(int(n))]) continue;
    unsigned short flags = 0;
    _mesh->getPolyFlags(refs[n], &flags);
    if (!flags) continue;
    _mesh->setPolyFlags(refs[n], 0);
    ++_islandCount;
  }
  _polygonCount = int(refs.size());
}

// Builds Detour's data from the baked mesh and the tile's links, and adds it to the mesh. The
// arrays gathered here are copied into that data, so they need to last only for this call. On
// failure the tile's ref must be 0, as Unpack leaves it.
bool World::Pack(Tile& tile) {
  const TileMesh& m = *tile.mesh;
  std::vector<float> conVerts;
  std::vector<float> conRad;
  std::vector<uint16_t> conFlags;
  std::vector<uint8_t> conAreas, conDir;
  std::vector<uint32_t> conIds;
  for (const LinkDesc& l : tile.links) {
    conVerts.insert(conVerts.end(), {l.start.x, l.start.y, l.start.z, l.end.x, l.end.y, l.end.z});
    conRad.push_back(l.radius);
    conFlags.push_back(AreaFlags(l.area));
    conAreas.push_back(uint8_t(Clamp(l.area, 0, kAreaCount - 1)));
    conDir.push_back(l.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
    conIds.push_back(l.id);
  }
  dtNavMeshCreateParams p{};
  p.verts = m.verts.data();
  p.vertCount = m.vertCount;
  p.polys = m.polys.data();
  p.polyFlags = m.flags.data();
  p.polyAreas = m.areas.data();
  p.polyCount = m.polyCount;
  p.nvp = m.nvp;
  p.detailMeshes = m.detailMeshes.data();
  p.detailVerts = m.detailVerts.data();
  // Detail vertices are x, y, z triples; detail triangles take four entries, three corners and one
  // of edge flags, so 8 entries are 2 triangles.
  p.detailVertsCount = int(m.detailVerts.size() / 3);
  p.detailTris = m.detailTris.data();
  p.detailTriCount = int(m.detailTris.size() / 4);
  p.offMeshConVerts = conVerts.data();
  p.offMeshConRad = conRad.data();
  p.offMeshConFlags = conFlags.data();
  p.offMeshConAreas = conAreas.data();
  p.offMeshConDir = conDir.data();
  p.offMeshConUserID = conIds.data();
  p.offMeshConCount = int(tile.links.size());
  p.tileX = m.x;
  p.tileY = m.y;
  p.tileLayer = tile.layer;
  std::copy(m.bmin, m.bmin + 3, p.bmin);
  std::copy(m.bmax, m.bmax + 3, p.bmax);
  p.walkableHeight = m.walkableHeight;
  p.walkableRadius = m.walkableRadius;
  p.walkableClimb = m.walkableClimb;
  p.cs = kCellSize;
  p.ch = kCellHeight;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  ++_packCount;
  if (!dtCreateNavMeshData(&p, &data, &size)) {
    _log.Warning("navigation: could not pack a tile of a surface");
    return false;
  }
  // With DT_TILE_FREE_DATA the mesh owns the data once the tile is in and frees it on removal. If
  // adding fails, it is still ours to free.
  if (dtStatusFailed(_mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, &tile.ref))) {
    dtFree(data);
    tile.ref = 0;
    _log.Warning("navigation: the navigation mesh is full; a surface tile was left out");
    return false;
  }
  return true;
}

void World::Unpack(Tile& tile) {
  if (tile.ref) _mesh->removeTile(tile.ref, nullptr, nullptr);
  tile.ref = 0;
}

std::optional<NavHit> World::Nearest(Vector3 point, float radius, uint16_t includeFlags) const {
  // Written as a negation so that a radius that is not a number is refused along with a negative
  // one. A coordinate that is infinite or not a number spoils the sum, so one test covers all
  // three.
  if (!(radius >= 0) || !std::isfinite(point.x + point.y + point.z)) return std::nullopt;
  dtQueryFilter filter;
  filter.setIncludeFlags(includeFlags);
  const float r = std::min(radius, 1e4f);
  const float extents[3] = {r, r, r};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(_query->findNearestPoly(F3(point), extents, &filter, &ref, nearest)) || !ref) return std::nullopt;
  NavHit hit{ToVector(nearest), 0, 0};
  hit.distance = Vector3::Distance(point, hit.position);
  // The search covers a box, whose corners lie farther off than the radius: for radius 1, a point
  // 0.9 away along both x and z is in the box but about 1.27 m distant.
  if (hit.distance > radius) return std::nullopt;
  unsigned char area = 0;
  _mesh->getPolyArea(ref, &area);
  hit.area = area;
  return hit;
}

std::vector<Vector3> World::FindPath(Vector3 from, Vector3 to, uint16_t includeFlags) const {
  dtQueryFilter filter;
  filter.setIncludeFlags(includeFlags);
  dtPolyRef startRef = 0, endRef = 0;
  float start[3], end[3];
  if (dtStatusFailed(_query->findNearestPoly(F3(from), kPathSnap, &filter, &startRef, start)) || !startRef ||
      dtStatusFailed(_query->findNearestPoly(F3(to), kPathSnap, &filter, &endRef, end)) || !endRef)
    return {};
  dtPolyRef polys[kMaxPathPolys];
  int count = 0;
  if (dtStatusFailed(_query->findPath(startRef, endRef, start, end, &filter, polys, &count, kMaxPathPolys)) ||
      count == 0)
    return {};
  // The end could not be reached, or the route was cut short: the path then leads to the point of
  // its last polygon nearest the end, and is returned like a full one.
  if (polys[count - 1] != endRef) _query->closestPointOnPoly(polys[count - 1], end, end, nullptr);
  std::vector<float> corners(kMaxPathPolys * 3);
  int cornerCount = 0;
  if (dtStatusFailed(_query->findStraightPath(start, end, polys, count, corners.data(), nullptr, nullptr, &cornerCount,
                                              kMaxPathPolys)))
    return {};
  std::vector<Vector3> path;
  for (int i = 0; i < cornerCount; ++i) path.push_back(ToVector(&corners[i * 3]));
  return path;
}

// Like FindPath, but with a vertex wherever the route enters another polygon, so that the walker
// always knows its polygon. The path is emptied first and stays empty on failure.
bool World::WalkPath(Vector3 from, Vector3 to, const dtQueryFilter& filter, std::vector<PathVertex>& path) const {
  path.clear();
  dtPolyRef startRef = 0, endRef = 0;
  float start[3], end[3];
  if (dtStatusFailed(_query->findNearestPoly(F3(from), kAgentReach, &filter, &startRef, start)) || !startRef ||
      dtStatusFailed(_query->findNearestPoly(F3(to), kAgentReach, &filter, &endRef, end)) || !endRef)
    return false;
  dtPolyRef polys[kMaxPathPolys];
  int count = 0;
  if (dtStatusFailed(_query->findPath(startRef, endRef, start, end, &filter, polys, &count, kMaxPathPolys)) ||
      count == 0)
    return false;
  if (polys[count - 1] != endRef) _query->closestPointOnPoly(polys[count - 1], end, end, nullptr);
  constexpr int kMaxVertices = kMaxPathPolys * 2;
  float points[kMaxVertices * 3];
  unsigned char flags[kMaxVertices];
  dtPolyRef refs[kMaxVertices];
  int vertexCount = 0;
  if (dtStatusFailed(_query->findStraightPath(start, end, polys, count, points, flags, refs, &vertexCount, kMaxVertices,
                                              DT_STRAIGHTPATH_ALL_CROSSINGS)) ||
      vertexCount == 0)
    return false;
  path.reserve(size_t(vertexCount));
  for (int i = 0; i < vertexCount; ++i) {
    const Vector3 point = ToVector(&points[i * 3]);
    float along = 0;
    if (!path.empty()) {
      const Vector3 step = point - path.back().point;
      const float length = step.magnitude();
      along = path.back().along + length;
      // The direction belongs to the vertex a segment starts from, so it is filled in when the
      // next one is known. Steps of 3 m and 4 m give along values of 0, 3 and 7, and the last
      // vertex keeps a zero direction.
      if (length > 0) path.back().ahead = step / length;
    }
    path.push_back({point, {}, along, refs[i], flags[i]});
  }
  for (size_t i = 0; i < path.size(); ++i) {
    if (i == 0 || i + 1 == path.size() || path[i].flags || (path[i - 1].flags & DT_STRAIGHTPATH_OFFMESH_CONNECTION)) {
      path[i].corner = true;
      continue;
    }
    // Crossings into the next polygon keep the way, seen from above, even where a ramp begins.
    const Vector3 before = Vector3{path[i - 1].ahead.x, 0, path[i - 1].ahead.z}.normalized();
    const Vector3 after = Vector3{path[i].ahead.x, 0, path[i].ahead.z}.normalized();
    const float across = before.x * after.z - before.z * after.x;
    // For unit vectors the cross product is the sine of the turn, so a turn of more than about
    // 0.06 degrees makes a corner. Turning straight back has a sine near zero too, which the dot
    // product catches.
    path[i].corner = across * across > 1e-6f || Vector3::Dot(before, after) < 0;
  }
  return true;
}

// A polygon that is no link gives the largest id, which fails the walker's range check and so
// yields an empty link.
uint32_t World::LinkId(dtPolyRef link) const {
  const dtOffMeshConnection* con = _mesh->getOffMeshConnectionByRef(link);
  return con ? con->userId : ~0u;
}

dtPolyRef World::NearestPoly(Vector3 point, const dtQueryFilter& filter, Vector3& onMesh) const {
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(_query->findNearestPoly(F3(point), kAgentReach, &filter, &ref, nearest))) return 0;
  // When nothing is in reach the result is 0 and onMesh keeps its old value, so callers must test
  // the reference first.
  if (ref) onMesh = ToVector(nearest);
  return ref;
}

dtPolyRef World::MoveAlongSurface(dtPolyRef from, Vector3 start, Vector3 end, const dtQueryFilter& filter,
                                  Vector3& at) const {
  constexpr int kMostVisited = 16;
  dtPolyRef visited[kMostVisited];
  int count = 0;
  float result[3];
  if (dtStatusFailed(
          _query->moveAlongSurface(from, F3(start), F3(end), &filter, result, visited, &count, kMostVisited)) ||
      count == 0)
    return 0;
  // The last polygon visited is the one the move ended on. Walls turn the move aside, so the point
  // reached may differ from the end asked for; Settle compares the two.
  const dtPolyRef under = visited[count - 1];
  // Off the polygon's detail (on its very edge) the height stays where it was.
  float height = start.y;
  // The move itself does not follow the height of the floor, so that is looked up separately.
  _query->getPolyHeight(under, result, &height);
  at = {result[0], height, result[2]};
  return under;
}

bool World::InStraightReach(dtPolyRef from, Vector3 start, Vector3 end, const dtQueryFilter& filter) const {
  float t = 0, normal[3];
  int count = 0;
  // Detour leaves t at FLT_MAX when the ray gets to its end without meeting a wall. The polygons
  // passed are not wanted, hence the null list of size 0.
  return dtStatusSucceed(_query->raycast(from, F3(start), F3(end), &filter, &t, normal, nullptr, &count, 0)) &&
         t == FLT_MAX;
}

// Makes one filter for each area mask on first use and hands the same one out after that.
const dtQueryFilter& World::FilterFor(int areaMask) {
  for (const auto& [mask, filter] : _filters)
    if (mask == areaMask) return filter;
  dtQueryFilter& filter = _filters.emplace_back(areaMask, dtQueryFilter()).second;
  filter.setIncludeFlags(MaskFlags(areaMask));
  return filter;
}

}  // namespace platform::detour
