#pragma once
// Baked surfaces kept between runs: one file per bake in the navigation cache folder, named by
// a hash of everything the bake reads. A level's load with its bakes in the folder reads them
// back instead of baking; the template check and the level's own surfaces share them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/detour/bake.h"

namespace platform::detour {

/// Names a bake: its triangles and obstacles (bit for bit), its settings, the voxel and tile sizes and the
/// version of the bake and of the file format, hashed.
uint64_t BakeKey(const BakeInput& input);

/// A bake as the cache holds it, byte for byte.
std::vector<char> Payload(const BakedSurface& baked);

/// The file of a bake in the cache folder; empty while no folder is set.
std::filesystem::path CacheFileOf(uint64_t key);

/// The bake stored under key; nullopt when there is none, or what is there was written for
/// another key or format, or is damaged (those are baked again and replaced, with no error).
std::optional<BakedSurface> LoadCachedBake(uint64_t key);
/// Writes the bake under key, whole or not at all; a folder that cannot be written is left be.
void StoreCachedBake(uint64_t key, const BakedSurface& baked);

/// BakeAll() through the cache: the bakes found there are read back, the others made together
/// and stored; wasBaked[i] tells whether surface i had to be baked.
std::vector<BakedSurface> CachedBakeAll(std::span<const BakeInput> inputs, std::vector<bool>& wasBaked);

}  // namespace platform::detour
