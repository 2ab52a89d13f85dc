/*
 * Keeps one navigation world per agent type in step with the scene's surfaces and links, and
 * answers queries on it. Enabling or disabling a component just updates a record and sets _dirty;
 * Refresh later bakes what is due, adds or removes surfaces, and then gives each world its links.
 * Queries and Stats call Refresh first, so they see changes made just before them. RecarveMoved
 * bakes the tiles round moved obstacles again and leaves rejoining the world to the next Refresh.
 * Records keep their last bake, so a surface can leave its world and return without a new one.
 */
#include "platform/detour/core.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include "platform/detour/areas.h"
#include "platform/detour/bake_cache.h"
#include "platform/geometry.h"
#include "platform/registry.h"

namespace platform::detour {

NavigationCore::NavigationCore(Engine& engine) : _engine(engine) {}
NavigationCore::~NavigationCore() = default;

// The index fills the upper 32 bits and the generation the lower: index 3, generation 2 gives
// 0x0000000300000002. Two objects that have the same index at different times stay apart through
// the generation.
uint64_t NavigationCore::Key(const Object& o) { return (uint64_t(o.id().index) << 32) | o.id().generation; }

// Creates the world on first use, so it suits changes; queries go through FindWorld, which leaves
// an unknown agent type without a world.
World& NavigationCore::WorldFor(int agentType) {
  auto& world = _worlds[agentType];
  if (!world) world = std::make_unique<World>(_engine.log());
  return *world;
}

World* NavigationCore::FindWorld(int agentType) {
  auto it = _worlds.find(agentType);
  return it == _worlds.end() ? nullptr : it->second.get();
}

// Makes the record when the surface is new. A joined of 0 means no number has been given yet,
// hence the increment before the assignment; the number then stays through disabling and enabling,
// so a surface keeps its place in Refresh's order.
NavigationCore::SurfaceRecord& NavigationCore::RecordOf(NavSurface& surface) {
  SurfaceRecord& record = _surfaces[Key(surface)];
  if (!record.joined) record.joined = ++_surfacesJoined;
  record.surface = &surface;
  return record;
}

// Only notes the wish: the bake and the joining wait for Refresh, so that surfaces enabled
// together are baked together.
void NavigationCore::SurfaceEnabled(NavSurface& surface) {
  SurfaceRecord& record = RecordOf(surface);
  record.active = true;
  _dirty = true;
}

// The record and its bake stay, so enabling the surface again can put the same tiles back. A
// surface without a record is left alone instead of being given one.
void NavigationCore::SurfaceDisabled(NavSurface& surface) {
  auto it = _surfaces.find(Key(surface));
  if (it == _surfaces.end()) return;
  it->second.active = false;
  _dirty = true;
}

void NavigationCore::SurfaceDestroyed(NavSurface& surface) {
  auto it = _surfaces.find(Key(surface));
  if (it == _surfaces.end()) return;
  // Uses the agent type noted at the bake, since the surface's own agentTypeID may have been
  // changed after it joined.
  if (it->second.inWorld) WorldFor(it->second.world).RemoveSurface(it->first);
  _surfaces.erase(it);
  _dirty = true;  // its links need another home
}

// Bakes at once instead of waiting for the next refresh. The surface has to leave its world before
// TakeBake, which overwrites record.world with the current agent type; after that the old world
// could no longer be found. Clearing needsBake keeps the Refresh at the end from baking it a
// second time. The bake still goes through the cache, so unchanged geometry may be read back. An
// inactive surface is baked too, but does not join a world.
void NavigationCore::Rebake(NavSurface& surface) {
  SurfaceRecord& record = RecordOf(surface);
  record.active = surface.isActiveAndEnabled();
  if (record.inWorld) WorldFor(record.world).RemoveSurface(Key(surface));
  record.inWorld = false;
  record.needsBake = false;
  SurfaceRecord* const only = &record;
  CarverFinder carvers;
  BakeSurfaces({&only, 1}, carvers);
  TakeBake(record);
  _dirty = true;
  Refresh();
}

namespace {

// The corners of a solid's box in the world, where it stands in its tree; none for one that
// fills nothing.
std::optional<BakeObstacle> CornersOf(const SolidShape& solid) {
  // The shape interface is cast to its component to reach the transform; a shape that is no
  // component has no place in the world and is skipped.
  const auto* component = dynamic_cast<const Component*>(&solid);
  const std::optional<Bounds> box = solid.SolidBox();
  if (!component || !box) return std::nullopt;
  BakeObstacle obstacle;
  // The bits of c choose the side on x, y and z: c = 5 (binary 101) is +x, -y, +z. Transforming
  // each corner keeps the box's rotation, which a world-aligned box would lose.
  for (int c = 0; c < 8; ++c)
    obstacle.corners[size_t(c)] = component->transform().TransformPoint(
        box->center + Vector3::Scale(box->extents, {c & 1 ? 1.0f : -1.0f, c & 2 ? 1.0f : -1.0f, c & 4 ? 1.0f : -1.0f}));
  return obstacle;
}

}  // namespace

// Searches a whole tree once and gives the same list to every surface below that root; a root
// without carvers is remembered as an empty list and not searched again. A finder therefore does
// not notice carvers added after its first search, which is why callers make a new one for each
// round of work.
const std::vector<Ref<Component>>& CarverFinder::Of(const NavSurface& surface) {
  const GameObject& root = surface.transform().root().gameObject();
  auto [at, added] = _byRoot.try_emplace(&root);
  if (added)
    for (NavCarver* carver : root.GetComponentsInChildren<NavCarver>())
      if (auto* component = dynamic_cast<Component*>(carver)) at->second.emplace_back(component);
  return at->second;
}

// Gathers everything one bake reads. Order matters: the obstacles are picked with the settings and
// the bounds, so both have to be filled in before ObstaclesOn is called.
SurfaceGeometry GeometryBelow(const NavSurface& surface, CarverFinder& carvers) {
  SurfaceGeometry input;
  for (GeometrySource* source : surface.gameObject().GetComponentsInChildren<GeometrySource>())
    source->AppendWorldTriangles(input.vertices, input.indices);
  // Clamped here, ahead of the cache key, so out-of-range values that clamp to the same number
  // share a bake: an agentHeight of 0 and one of 0.1 both become 0.15.
  input.settings = {Clamp(surface.agentRadius, 0.0f, 5.0f), Clamp(surface.agentHeight, 0.15f, 10.0f),
                    Clamp(surface.agentClimb, 0.0f, 5.0f), Clamp(surface.agentSlope, 0.0f, 90.0f),
                    Clamp(surface.defaultArea, 0, kAreaCount - 1)};
  Vector3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (Vector3 v : input.vertices) {
    lo = Vector3::Min(lo, v);
    hi = Vector3::Max(hi, v);
  }
  // Without vertices, lo and hi are still at their inverted starting values, so an empty box
  // stands in for them.
  input.bounds = input.vertices.empty() ? Bounds{} : Bounds::FromMinMax(lo, hi);
  input.carvers = carvers.Of(surface);
  input.obstacles = ObstaclesOn(input.carvers, input.bounds, input.settings);
  return input;
}

// Picks the solids under the active carvers that are near enough to the geometry to matter. The
// result follows the order of the carvers and of their children, which MovedArea relies on when it
// compares two lists place by place.
std::vector<BakeObstacle> ObstaclesOn(std::span<const Ref<Component>> carvers, const Bounds& geometry,
                                      const BakeSettings& settings) {
  std::vector<BakeObstacle> obstacles;
  // The margins differ by direction: the agent's radius sideways, its height above the geometry
  // and its climb below. For a flat floor at y = 0 with height 2 and climb 0.4, a box counts if
  // its bottom is at 2 or lower and its top at -0.4 or higher.
  const Vector3 reach{settings.agentRadius, 0, settings.agentRadius};
  const Vector3 lo = geometry.min() - reach - Vector3::up() * settings.agentClimb;
  const Vector3 hi = geometry.max() + reach + Vector3::up() * settings.agentHeight;
  for (const Ref<Component>& ref : carvers) {
    const Component* carver = ref.get();
    // The references outlive the search that found them, so a carver may be gone or switched off
    // by now; leaving it out here is what makes its hole close at the next cut.
    if (!carver || !carver->gameObject().activeInHierarchy()) continue;
    for (const SolidShape* solid : carver->gameObject().GetComponentsInChildren<SolidShape>()) {
      std::optional<BakeObstacle> obstacle = CornersOf(*solid);
      if (!obstacle) continue;
      // The world-aligned box round the corners, for the overlap test only; the obstacle that is
      // kept still has its rotated corners.
      Vector3 min = obstacle->corners[0], max = min;
      for (Vector3 c : obstacle->corners) {
        min = Vector3::Min(min, c);
        max = Vector3::Max(max, c);
      }
      if (min.x <= hi.x && max.x >= lo.x && min.y <= hi.y && max.y >= lo.y && min.z <= hi.z && max.z >= lo.z)
        obstacles.push_back(*obstacle);
    }
  }
  return obstacles;
}

// The id is the link's place in _linkIds. The snap radius is held at 0.01 or more, so a zero or
// negative field still leaves a small search distance.
LinkDesc DescribeLink(const NavLink& link, uint32_t id) {
  return {id,        link.startPosition(), link.endPosition(), std::max(link.snapRadius, 0.01f),
          link.area, link.bidirectional};
}

// Bakes the given records through the cache and stores what each was cut with, for RecarveMoved to
// compare against. Every record needs a live surface. Neither needsBake nor the world is touched:
// callers clear the flag and then call TakeBake.
void NavigationCore::BakeSurfaces(std::span<SurfaceRecord* const> records, CarverFinder& carvers) {
  std::vector<SurfaceGeometry> geometries;
  std::vector<BakeInput> inputs;
  for (SurfaceRecord* record : records) geometries.push_back(GeometryBelow(*record->surface, carvers));
  // An input holds spans, not data of its own, so geometries has to stay alive and unchanged until
  // CachedBakeAll returns. The inputs are made once that list is complete, and its members are
  // moved out only afterwards.
  for (const SurfaceGeometry& g : geometries) inputs.push_back(g.input());
  std::vector<bool> wasBaked;
  std::vector<BakedSurface> baked = CachedBakeAll(inputs, wasBaked);
  for (size_t i = 0; i < records.size(); ++i) {
    SurfaceRecord& record = *records[i];
    record.baked = std::move(baked[i]);
    ++(wasBaked[i] ? _surfacesBaked : _surfacesLoaded);
    record.carvers = std::move(geometries[i].carvers);
    record.geometry = geometries[i].bounds;
    record.settings = geometries[i].settings;
    record.carvedWith = std::move(geometries[i].obstacles);
    record.sinceCarve = 0;
  }
}

// Fixes the world at the time of the bake: a later change of agentTypeID has no effect on where
// the surface stands until it is baked again.
void NavigationCore::TakeBake(SurfaceRecord& record) {
  NavSurface& surface = *record.surface;
  record.world = surface.agentTypeID;
  ShowBake(record);
}

// Publishes the result in the surface's state. A failed bake also counts as baked, with zero
// bounds and a warning in the log.
void NavigationCore::ShowBake(SurfaceRecord& record) {
  NavSurface& surface = *record.surface;
  NavSurface::State& state = surface._state.value;
  state.baked = true;
  state.bounds = {};
  if (!record.baked.error.empty()) {
    _engine.log().Warning("navigation surface '" + surface.gameObject().path() + "': " + record.baked.error);
    return;
  }
  // The box in the surface's own space around the world box's corners.
  const Bounds& world = record.baked.bounds;
  // All eight corners are needed because the surface may be rotated, and the smallest and largest
  // world corners need not be the extremes in its own space. The resulting box can be larger than
  // the walkable area.
  Vector3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int corner = 0; corner < 8; ++corner) {
    Vector3 p = world.center + Vector3::Scale(world.extents, {corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f,
                                                              corner & 4 ? 1.0f : -1.0f});
    Vector3 local = surface.transform().InverseTransformPoint(p);
    lo = Vector3::Min(lo, local);
    hi = Vector3::Max(hi, local);
  }
  state.bounds = Bounds::FromMinMax(lo, hi);
}

namespace {

// One corner beyond the threshold is enough, so a turn on the spot counts as a move as well.
bool StaysPut(const BakeObstacle& before, const BakeObstacle& now) {
  for (size_t c = 0; c < now.corners.size(); ++c)
    if (Vector3::Distance(before.corners[c], now.corners[c]) > kRecarveMove) return false;
  return true;
}

// The box round the obstacles that moved, came or went between two cuts of one surface; none
// when they all stayed put. Obstacles are matched by their place in the lists while those keep
// their length.
std::optional<Bounds> MovedArea(std::span<const BakeObstacle> before, std::span<const BakeObstacle> now) {
  std::optional<Bounds> area;
  // The first corner starts a box of zero size; growing a default box instead would pull the
  // world's origin into the area.
  auto take = [&area](const BakeObstacle& obstacle) {
    for (Vector3 c : obstacle.corners)
      if (area)
        area->Encapsulate(c);
      else
        area = Bounds{c, {}};
  };
  // With different lengths, places no longer correspond, so every obstacle of both lists counts as
  // moved: 3 before and 2 now gives a box round all five.
  const bool matched = before.size() == now.size();
  for (size_t i = 0; i < std::max(before.size(), now.size()); ++i) {
    if (matched && StaysPut(before[i], now[i])) continue;
    // Both positions go in: the old one so that the floor there is filled again, the new one so
    // that it is cut.
    if (i < before.size()) take(before[i]);
    if (i < now.size()) take(now[i]);
  }
  return area;
}

}  // namespace

// Looks for moved obstacles at most once per interval for each surface. The first comparison uses
// the stored bounds and settings and gathers no triangles, so a surface whose props stand still
// costs little; the geometry is collected only after it reports a move. Surfaces whose last cut
// found no carvers are passed over.
void NavigationCore::RecarveMoved(float dt) {
  CarverFinder carvers;
  for (auto& [key, record] : _surfaces) {
    if (record.carvers.empty() || !record.surface) continue;
    record.sinceCarve += dt;
    if (!record.inWorld || record.sinceCarve < kRecarveInterval) continue;
    record.sinceCarve = 0;
    // The comparison is with the last cut, not the last check, so a slow drift adds up until it
    // passes the threshold.
    if (!MovedArea(record.carvedWith, ObstaclesOn(record.carvers, record.geometry, record.settings))) continue;
    SurfaceGeometry geometry = GeometryBelow(*record.surface, carvers);
    // Compared again with the obstacles just gathered, because that search finds the carvers
    // afresh and its list is the one the tiles will be cut with.
    const std::optional<Bounds> area = MovedArea(record.carvedWith, geometry.obstacles);
    if (!area) continue;
    // Out of its world before its tiles are replaced; the next refresh puts it back. Only the
    // tiles round what moved are baked again, and the bake is not kept: the props stand
    // somewhere else in every play.
    WorldFor(record.world).RemoveSurface(key);
    record.inWorld = false;
    BakeAgainOver(record.baked, geometry.input(), *area);
    ++_surfacesBaked;
    record.carvers = std::move(geometry.carvers);
    record.carvedWith = std::move(geometry.obstacles);
    // ShowBake and not TakeBake, so record.world stays the world the surface was just taken out
    // of.
    ShowBake(record);
    _dirty = true;
  }
}

// Handles enabling and disabling alike; Refresh checks which of the two holds. A link gets its id
// the first time it is seen, the third one getting 2, and entries are not removed here, so ids
// stay the same however often links are switched.
void NavigationCore::LinkChanged(NavLink& link) {
  if (!_linkIdOf.contains(Key(link))) {
    _linkIdOf[Key(link)] = uint32_t(_linkIds.size());
    _linkIds.push_back(&link);
  }
  _dirty = true;
}

// Brings the worlds up to date in a fixed order: bake what is due, add or remove surfaces, drop
// dead records, then set the links. The order lets links be set once the surfaces they connect are
// in place. With nothing changed it returns at once, so calling it before each query is cheap.
void NavigationCore::Refresh() {
  if (!_dirty) return;
  _dirty = false;
  // Newest first, whatever their ids: a world stacks the surfaces over the same ground in the
  // order they are added, and paths and agents follow the stacking.
  std::vector<std::pair<const uint64_t, SurfaceRecord>*> inOrder;
  // These pointers into _surfaces stay in use until the erase further down, so no record may be
  // added or erased before then.
  for (auto& entry : _surfaces) inOrder.push_back(&entry);
  std::sort(inOrder.begin(), inOrder.end(),
            [](const auto* a, const auto* b) { return a->second.joined > b->second.joined; });
  // Those due are baked together; each is taken in turn below, as it joins its world.
  std::vector<SurfaceRecord*> due;
  // Inactive surfaces keep needsBake and are baked only once they are enabled.
  for (auto* entry : inOrder)
    if (entry->second.surface && entry->second.active && entry->second.needsBake) due.push_back(&entry->second);
  if (!due.empty()) {
    CarverFinder carvers;
    BakeSurfaces(due, carvers);
  }
  for (auto* entry : inOrder) {
    const uint64_t key = entry->first;
    SurfaceRecord& record = entry->second;
    if (!record.surface) continue;
    if (record.active && record.needsBake) {
      record.needsBake = false;
      TakeBake(record);
    }
    // A surface whose bake gave no tiles stays out of the world even while active. Comparing with
    // inWorld leaves those already in the right state untouched, so their tiles are not added
    // twice.
    const bool wanted = record.active && !record.baked.tiles.empty();
    if (wanted == record.inWorld) continue;
    if (wanted)
      WorldFor(record.world).AddSurface(key, record.baked, record.surface->transform().position());
    else
      WorldFor(record.world).RemoveSurface(key);
    record.inWorld = wanted;
  }
  std::erase_if(_surfaces, [](const auto& entry) { return !entry.second.surface; });

  std::map<int, std::vector<LinkDesc>> links;
  // Every existing world gets a list, even an empty one; otherwise a world whose last link was
  // disabled would never be told and would keep it.
  for (auto& [type, world] : _worlds) links[type];
  for (uint32_t id = 0; id < _linkIds.size(); ++id) {
    NavLink* link = _linkIds[id].get();
    if (!link || !link->isActiveAndEnabled()) continue;
    // A link may name an agent type that has no surface yet; WorldFor then creates that world
    // below.
    links[link->agentTypeID].push_back(DescribeLink(*link, id));
  }
  for (auto& [type, descs] : links) {
    World& world = WorldFor(type);
    world.SetLinks(descs);
    world.DropIslands();
  }
}

// Refreshes first, so the counts include work that was still waiting. The sums over agents add a
// bool as 0 or 1, and an agent that is not placed counts in neither.
NavigationStats NavigationCore::Stats() {
  Refresh();
  NavigationStats stats;
  stats.surfacesBaked = _surfacesBaked;
  stats.surfacesLoaded = _surfacesLoaded;
  for (auto& [type, world] : _worlds) {
    stats.tilesPacked += world->packCount();
    stats.polygons += world->polygonCount();
    stats.islandPolygons += world->islandCount();
  }
  for (const AgentSlot& slot : _agents) {
    stats.crowdAgents += slot.placed && slot.inCrowd;
    stats.soloAgents += slot.placed && !slot.inCrowd;
  }
  return stats;
}

// An agent type without a world gives nullopt, the same answer as finding nothing within the
// radius.
std::optional<NavHit> NavigationCore::Sample(Vector3 point, float radius, const NavQueryFilter& filter) {
  Refresh();
  World* world = FindWorld(filter.agentTypeID);
  return world ? world->Nearest(point, radius, MaskFlags(filter.areaMask)) : std::nullopt;
}

// An empty path also stands for an agent type that has no world.
std::vector<Vector3> NavigationCore::FindPath(Vector3 from, Vector3 to, const NavQueryFilter& filter) {
  Refresh();
  World* world = FindWorld(filter.agentTypeID);
  return world ? world->FindPath(from, to, MaskFlags(filter.areaMask)) : std::vector<Vector3>{};
}

}  // namespace platform::detour

namespace platform {

Navigation::Navigation(Engine& engine)
    : Subsystem(SubsystemOrder::kNavigation), _core(std::make_unique<detour::NavigationCore>(engine)) {}
Navigation::~Navigation() = default;

// Names have to match exactly, capitals and spaces included; anything else gives -1, which is no
// area number and has to be checked before it is used as one.
int Navigation::GetAreaFromName(std::string_view name) {
  if (name == "Walkable") return kWalkableArea;
  if (name == "Not Walkable") return kNotWalkableArea;
  if (name == "Jump") return kJumpArea;
  return -1;
}

std::optional<NavHit> Navigation::SamplePosition(Vector3 point, float radius, NavQueryFilter filter) {
  return _core->Sample(point, radius, filter);
}

std::vector<Vector3> Navigation::FindPath(Vector3 from, Vector3 to, NavQueryFilter filter) {
  return _core->FindPath(from, to, filter);
}

std::vector<Vector3> Navigation::WalkableTriangles(int agentTypeID) {
  _core->Refresh();
  detour::World* world = _core->FindWorld(agentTypeID);
  return world ? world->WalkableTriangles() : std::vector<Vector3>{};
}

void Navigation::Refresh() { _core->Refresh(); }
void Navigation::FrameUpdate(float deltaTime) { _core->Update(deltaTime); }
NavigationStats Navigation::stats() { return _core->Stats(); }

// Gives the rest of the platform code the core behind the public Navigation class, which otherwise
// only forwards to it.
detour::NavigationCore& detour::CoreOf(Navigation& navigation) { return *navigation._core; }

namespace {
detour::NavigationCore& CoreOf(const Component& c) { return detour::CoreOf(c.engine().Service<Navigation>()); }
}  // namespace

// Bakes before it returns, unlike OnEnable, which leaves the work to the next refresh.
void NavSurface::Bake() { CoreOf(*this).Rebake(*this); }
void NavSurface::OnEnable() { CoreOf(*this).SurfaceEnabled(*this); }
void NavSurface::OnDisable() { CoreOf(*this).SurfaceDisabled(*this); }
void NavSurface::OnDestroy() { CoreOf(*this).SurfaceDestroyed(*this); }

void NavLink::OnEnable() { CoreOf(*this).LinkChanged(*this); }
void NavLink::OnDisable() { CoreOf(*this).LinkChanged(*this); }

bool NavAgent::SetDestination(Vector3 target) { return CoreOf(*this).SetDestination(*this, target); }
// Without a destination the agent's own position is returned, so a distance measured to it comes
// out as zero.
Vector3 NavAgent::destination() const {
  return _state.value.hasDestination ? _state.value.destination : transform().position();
}
float NavAgent::remainingDistance() const { return _state.value.remainingDistance; }
void NavAgent::CompleteOffMeshLink() { CoreOf(*this).CompleteLink(*this); }
bool NavAgent::Warp(Vector3 position) { return CoreOf(*this).Warp(*this, position); }
void NavAgent::ResetPath() { CoreOf(*this).ResetPath(*this); }
void NavAgent::OnEnable() { CoreOf(*this).AgentEnabled(*this); }
void NavAgent::OnDisable() { CoreOf(*this).AgentDisabled(*this); }

}  // namespace platform

namespace platform {

// The limits repeat the ranges GeometryBelow clamps to and have to be changed together with them;
// a limit wider than the clamp would let a value be set that the bake does not use.
SLING_COMPONENT(NavSurface) {
  type.Field("agentTypeID", &NavSurface::agentTypeID,
             {.meaning = "the agents that walk it: a navigation world of its own per type"})
      .Field("defaultArea", &NavSurface::defaultArea, {.limit = InRange(0, 15), .meaning = "area of every polygon"})
      .Field("agentRadius", &NavSurface::agentRadius,
             {.units = "m", .limit = InRange(0, 5), .meaning = "the walkable area keeps this far from walls"})
      .Field("agentHeight", &NavSurface::agentHeight,
             {.units = "m", .limit = InRange(0.15, 10), .meaning = "lowest ceiling walked under"})
      .Field("agentClimb", &NavSurface::agentClimb,
             {.units = "m", .limit = InRange(0, 5), .meaning = "highest step walked up"})
      .Field("agentSlope", &NavSurface::agentSlope,
             {.units = "degrees", .limit = InRange(0, 90), .meaning = "steepest walkable incline"})
      .Operation("Bake", &NavSurface::Bake);
}

// startPoint and endPoint are in the link's own space, while DescribeLink passes on
// startPosition() and endPosition().
SLING_COMPONENT(NavLink) {
  type.Field("startPoint", &NavLink::startPoint,
             {.units = "m", .meaning = "where it starts, in the link's own space; on a surface of the same agent type"})
      .Field("endPoint", &NavLink::endPoint,
             {.units = "m", .meaning = "where it ends, in the link's own space; within reach of a surface"})
      .Field("bidirectional", &NavLink::bidirectional,
             {.meaning = "agents may take it from either end; false: from its start only"})
      .Field("area", &NavLink::area, {.meaning = "area of the link, which its agents' area masks must take in"})
      .Field("snapRadius", &NavLink::snapRadius,
             {.units = "m", .limit = Above(0), .meaning = "how far either end may lie from the mesh"})
      .Field("agentTypeID", &NavLink::agentTypeID, {.meaning = "the agents that may take it"});
}

SLING_COMPONENT(NavAgent) {
  type.Field("speed", &NavAgent::speed, {.units = "m/s", .limit = AtLeast(0), .meaning = "top speed"})
      .Field("angularSpeed", &NavAgent::angularSpeed,
             {.units = "degrees/s", .meaning = "turn rate towards the walking direction"})
      .Field("acceleration", &NavAgent::acceleration,
             {.units = "m/s²", .limit = Above(0), .meaning = "largest change of velocity"})
      .Field("stoppingDistance", &NavAgent::stoppingDistance,
             {.units = "m", .meaning = "braking starts this close to the destination"})
      .Field("radius", &NavAgent::radius,
             {.units = "m", .limit = Above(0), .meaning = "the agent's size among the others"})
      .Field("height", &NavAgent::height, {.units = "m", .limit = Above(0), .meaning = "the agent's height"})
      .Field("baseOffset", &NavAgent::baseOffset, {.units = "m", .meaning = "pivot height above the mesh"})
      .Field("agentTypeID", &NavAgent::agentTypeID, {.meaning = "the navigation world it walks"})
      .Field("areaMask", &NavAgent::areaMask, {.meaning = "areas the agent may walk, a bit for each"})
      .Field("autoTraverseOffMeshLink", &NavAgent::autoTraverseOffMeshLink,
             {.meaning = "links are crossed by themselves; off, a script moves the agent and completes them"})
      .Field("obstacleAvoidance", &NavAgent::obstacleAvoidance,
             {.meaning = "steer around other agents in the crowd; without it the agent walks its path alone, through "
                         "the others, at a fraction of the cost"})
      .Field("isStopped", &NavAgent::isStopped, {.meaning = "while true the agent brakes and holds, keeping its path"})
      .Operation("SetDestination", &NavAgent::SetDestination)
      .Operation("Warp", &NavAgent::Warp)
      .Operation("ResetPath", &NavAgent::ResetPath)
      .Operation("CompleteOffMeshLink", &NavAgent::CompleteOffMeshLink);
}

}  // namespace platform
