// Navigation worlds made straight from surfaces outside any scene, for the data checks.

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/detour/areas.h"
#include "platform/detour/bake_cache.h"
#include "platform/detour/core.h"

namespace platform {

// Bakes are filed under the key of the input they were made from, not under the surface itself, so
// two surfaces whose inputs have the same key share one bake. Find returns a pointer into the map,
// good for as long as the store lives, since only the constructor adds to it.
struct NavigationBakes::Store {
  std::unordered_map<uint64_t, detour::BakedSurface> byKey;  // by the key of what each bake read

  const detour::BakedSurface* Find(const detour::BakeInput& input) const {
    auto it = byKey.find(detour::BakeKey(input));
    return it == byKey.end() ? nullptr : &it->second;
  }
};

NavigationBakes::NavigationBakes(std::span<const NavSurface* const> surfaces) : _store(std::make_unique<Store>()) {
  detour::CarverFinder carvers;
  std::vector<detour::SurfaceGeometry> geometries;
  std::vector<detour::BakeInput> inputs;
  std::vector<uint64_t> keys;
  for (const NavSurface* surface : surfaces) {
    detour::SurfaceGeometry geometry = detour::GeometryBelow(*surface, carvers);
    const uint64_t key = detour::BakeKey(geometry.input());
    // Skipping before anything is appended keeps keys and geometries in step, so that entry i of
    // one belongs to entry i of the other.
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;  // a surface listed twice
    keys.push_back(key);
    geometries.push_back(std::move(geometry));
  }
  // Inputs are taken only once the vector of geometries has stopped growing, so no reallocation
  // moves a geometry after its input was made.
  for (const detour::SurfaceGeometry& geometry : geometries) inputs.push_back(geometry.input());
  std::vector<bool> wasBaked;
  std::vector<detour::BakedSurface> baked = detour::CachedBakeAll(inputs, wasBaked);
  for (size_t i = 0; i < keys.size(); ++i) _store->byKey.emplace(keys[i], std::move(baked[i]));
}
NavigationBakes::~NavigationBakes() = default;

// One world for each agent type, with what its tiles and links are made from. World keeps pointers
// to the tile meshes in surfaces and packs from them again in SetLinks, so the surfaces must
// outlive the worlds; being declared last, the worlds are destroyed first.
struct NavigationProbe::Worlds {
  const NavigationBakes* bakes = nullptr;
  Log log;  // what the worlds report goes nowhere: the check says what matters
  struct Surface {
    detour::BakedSurface baked;  // stays where it is while its world packs it
  };
  std::vector<std::unique_ptr<Surface>> surfaces;
  std::map<int, std::vector<detour::LinkDesc>> links;
  std::map<const NavLink*, uint32_t> linkIds;
  detour::CarverFinder carvers;                          // the templates stay as they are while the probe lives
  std::map<int, std::unique_ptr<detour::World>> worlds;  // after the log, which they report to
  // Set by both Add methods and cleared by Ready, so that a run of additions costs one round of
  // linking, at the next query.
  bool linksChanged = true;

  detour::World& WorldFor(int agentType) {
    auto& world = worlds[agentType];
    if (!world) world = std::make_unique<detour::World>(log);
    return *world;
  }
};

NavigationProbe::NavigationProbe(const NavigationBakes* bakes) : _worlds(std::make_unique<Worlds>()) {
  _worlds->bakes = bakes;
  _worlds->log.SetEcho(false);
}
NavigationProbe::~NavigationProbe() = default;

void NavigationProbe::Add(const NavSurface& surface) {
  const detour::SurfaceGeometry geometry = detour::GeometryBelow(surface, _worlds->carvers);
  const detour::BakeInput input = geometry.input();
  auto& added = _worlds->surfaces.emplace_back(std::make_unique<Worlds::Surface>());
  if (const detour::BakedSurface* ahead = _worlds->bakes ? _worlds->bakes->_store->Find(input) : nullptr) {
    // The probe takes its own copy, and its world points at that copy rather than into the shared
    // bakes.
    added->baked = *ahead;
  } else {
    std::vector<bool> wasBaked;
    added->baked = std::move(detour::CachedBakeAll({&input, 1}, wasBaked).front());
  }
  if (added->baked.tiles.empty()) return;
  // The index serves as the surface's id, unique because the list never shrinks. The surface's
  // position becomes the seed by which DropIslands picks the floor to keep.
  _worlds->WorldFor(surface.agentTypeID)
      .AddSurface(_worlds->surfaces.size() - 1, added->baked, surface.transform().position());
  _worlds->linksChanged = true;
}

void NavigationProbe::Add(const NavLink& link) {
  size_t count = 0;
  for (const auto& [type, descs] : _worlds->links) count += descs.size();
  // Ids run on across all agent types: with two links for one type and one for another, the next
  // link gets 3. Joins finds the id again by the link's address.
  const auto id = static_cast<uint32_t>(count);
  _worlds->linkIds[&link] = id;
  _worlds->links[link.agentTypeID].push_back(detour::DescribeLink(link, id));
  _worlds->linksChanged = true;
}

detour::World* NavigationProbe::Ready(int agentType) {
  if (_worlds->linksChanged) {
    _worlds->linksChanged = false;
    // A type that has links but no surface gets a world too, though with no tiles its links join
    // nothing.
    for (const auto& [type, descs] : _worlds->links) _worlds->WorldFor(type);
    for (auto& [type, world] : _worlds->worlds) {
      // A type without links gets an empty list here. Links go in before islands are dropped,
      // because a link may join a part of the floor to the part that is kept.
      world->SetLinks(_worlds->links[type]);
      world->DropIslands();
    }
  }
  // Looked up without creating, so a type with neither surface nor link gives null, which the
  // queries turn into an empty result.
  auto it = _worlds->worlds.find(agentType);
  return it == _worlds->worlds.end() ? nullptr : it->second.get();
}

std::vector<Vector3> NavigationProbe::FindPath(Vector3 from, Vector3 to, NavQueryFilter filter) {
  detour::World* world = Ready(filter.agentTypeID);
  return world ? world->FindPath(from, to, detour::MaskFlags(filter.areaMask)) : std::vector<Vector3>{};
}

std::optional<NavHit> NavigationProbe::SamplePosition(Vector3 point, float radius, NavQueryFilter filter) {
  detour::World* world = Ready(filter.agentTypeID);
  return world ? world->Nearest(point, radius, detour::MaskFlags(filter.areaMask)) : std::nullopt;
}

NavLinkJoins NavigationProbe::Joins(const NavLink& link) {
  auto it = _worlds->linkIds.find(&link);
  detour::World* world = it == _worlds->linkIds.end() ? nullptr : Ready(link.agentTypeID);
  return world ? world->Joins(it->second) : NavLinkJoins{};
}

}  // namespace platform
