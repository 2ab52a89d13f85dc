#pragma once
// How area numbers and masks map onto polygon flags, and the limits of the tile grid.

#include <cstdint>

#include "platform/navigation.h"

namespace platform::detour {

/// Tiles of one world's mesh, over all surfaces and layers.
inline constexpr int kMaxTiles = 1024;
/// Polygons of one tile; with kMaxTiles this leaves ten bits of reference salt.
inline constexpr int kMaxPolysPerTile = 4096;

/// Each area is one flag bit, so an area mask is an include mask; "Not Walkable" gets none.
inline uint16_t AreaFlags(int area) {
  return area == kNotWalkableArea || area < 0 || area >= kAreaCount ? 0 : uint16_t(1u << area);
}
inline uint16_t MaskFlags(int areaMask) { return uint16_t(uint32_t(areaMask) & 0xffffu); }

}  // namespace platform::detour
