/*
 * Paints each surface pattern in code as a square of grey pixels. BuildPattern picks one
 * brightness function by the pattern's number and calls it for the centre of each pixel, with u
 * and v between 0 and 1; 1 means the material's own colour. The functions mix noise, sine waves
 * and grooves, with randomness drawn from a hash of fixed seeds, so a pattern comes out the same
 * on each run. Whole numbers of cells, waves and rows per repeat let opposite edges meet.
 */
#include "platform/render/patterns.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform::render {
namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

float Random01(uint32_t x, uint32_t y, uint32_t seed) {
  // The low 24 bits fit a float exactly; both 0 and 1 can come out.
  return static_cast<float>(Hash(x, y, seed) & 0xffffff) / 0xffffff;
}

// Value noise over a lattice of cellsU by cellsV cells across the repeat, wrapping, so that it
// tiles. u, v in 0..1.
float Noise(float u, float v, int cellsU, int cellsV, uint32_t seed) {
  float x = u * cellsU, y = v * cellsV;
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) {
    // The second modulo brings negative indices into range: with 4 cells, -1 becomes 3 and 4
    // becomes 0, so both edges share lattice values.
    return Random01(static_cast<uint32_t>(((i % cellsU) + cellsU) % cellsU),
                    static_cast<uint32_t>(((j % cellsV) + cellsV) % cellsV), seed);
  };
  float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

// Octaves of noise, the finest first cells wide; about -0.5..0.5.
float Fractal(float u, float v, int cells, int octaves, uint32_t seed) {
  float sum = 0, weight = 0.5f;
  // Each octave doubles the cells and halves the weight, so the first is the coarsest and
  // strongest. The result stays within 1 - 2^-octaves of zero, 0.875 for three.
  for (int o = 0; o < octaves; ++o, cells *= 2, weight *= 0.5f)
    sum += (Noise(u, v, cells, cells, seed + o) - 0.5f) * weight;
  return sum * 2;
}

// 0 on a line `width` wide around each multiple of 1/count of t, 1 away from it, softened.
float Groove(float t, int count, float width) {
  float f = t * count;
  float d = std::fabs(f - std::round(f)) / count;
  // Reduces to d over half the width: 0 at the line's centre, 1 from half the width outwards. With
  // width 0.02, d = 0.005 gives 0.5.
  return std::clamp((d - width * 0.5f) / (width * 0.5f) + 1, 0.0f, 1.0f);
}

float Wood(float u, float v) {
  float warp = Fractal(u, v, 4, 3, 11);
  // 14 must stay whole, or the rings would break where v wraps.
  float rings = std::sin(2 * kPi * (v * 14 + warp * 1.5f + Fractal(u, v, 2, 2, 12) * 0.5f));
  return 1 + 0.10f * rings + 0.08f * Fractal(u, v, 64, 2, 13);
}

float Planks(float u, float v) {
  constexpr int kBoards = 8;
  int board = std::min(static_cast<int>(v * kBoards), kBoards - 1);
  float joint = Random01(board, 0, 21);  // where this board ends and the next begins, along u
  float along = u - joint;
  along -= std::floor(along);
  float gaps = Groove(v, kBoards, 0.012f) * Groove(along, 1, 0.006f);
  float shade = 1 + 0.16f * (Random01(board, 1, 22) - 0.5f);
  // Seeding by board gives neighbours different grain; the jump between them falls in the dark
  // gap.
  float grain = 0.07f * Fractal(along, v, 8, 4, 23 + board) +
                0.05f * std::sin(2 * kPi * (v * 48 + 3 * Fractal(along, v, 4, 2, 24)));
  return (shade + grain) * (0.45f + 0.55f * gaps);
}

float Tiles(float u, float v) {
  constexpr int kTiles = 2;
  float grout = Groove(u, kTiles, 0.02f) * Groove(v, kTiles, 0.02f);
  int i = std::min(static_cast<int>(u * kTiles), kTiles - 1), j = std::min(static_cast<int>(v * kTiles), kTiles - 1);
  float tile = 1.04f + 0.06f * (Random01(i, j, 31) - 0.5f) + 0.03f * Fractal(u, v, 16, 2, 32);
  return 0.72f + (tile - 0.72f) * grout;
}

float Plaster(float u, float v) { return 1 + 0.08f * Fractal(u, v, 4, 3, 41) + 0.04f * Fractal(u, v, 64, 2, 42); }

float Brick(float u, float v) {
  constexpr int kAcross = 4, kRows = 16;
  int row = std::min(static_cast<int>(v * kRows), kRows - 1);
  // Odd rows move by half a brick, 0.125 of the repeat. The even row count keeps them alternating
  // across the seam, where row 15 meets row 0.
  float shifted = u + (row % 2) * 0.5f / kAcross;
  shifted -= std::floor(shifted);
  int column = std::min(static_cast<int>(shifted * kAcross), kAcross - 1);
  float mortar = Groove(v, kRows, 0.008f) * Groove(shifted, kAcross, 0.008f);
  float brick = 1 + 0.2f * (Random01(column, row, 51) - 0.5f) + 0.08f * Fractal(u, v, 32, 2, 52);
  return 1.3f + (brick - 1.3f) * mortar;
}

float Stone(float u, float v) {
  // Cells of a jittered grid: the two nearest centres tell a crack (equal distance) from a face.
  constexpr int kCells = 4;
  float nearest = 9, second = 9;
  int nearestCell = 0;
  for (int j = -1; j <= kCells; ++j)
    for (int i = -1; i <= kCells; ++i) {
      // The grid reaches one cell past each edge. Those cells take the jitter of the cell they
      // wrap to but keep their own position, so i = -1 repeats column 3 just left of the edge and
      // stones continue across the seam.
      uint32_t wi = static_cast<uint32_t>((i + kCells) % kCells), wj = static_cast<uint32_t>((j + kCells) % kCells);
      float cx = (i + 0.2f + 0.6f * Random01(wi, wj, 61)) / kCells,
            cy = (j + 0.2f + 0.6f * Random01(wi, wj, 62)) / kCells;
      float d = std::hypot(u - cx, v - cy);
      if (d < nearest) {
        second = nearest;
        nearest = d;
        nearestCell = static_cast<int>(wj * kCells + wi);
      } else if (d < second) {
        second = d;
      }
    }
  // The face reaches full brightness once the two distances differ by 1/24 of the repeat.
  float crack = std::clamp((second - nearest) * kCells * 6, 0.0f, 1.0f);
  float face = 1 + 0.18f * (Random01(nearestCell, 0, 63) - 0.5f) + 0.1f * Fractal(u, v, 16, 3, 64);
  return face * (0.55f + 0.45f * crack);
}

// Brushed: streaks long along u, fine across v.
float Metal(float u, float v) { return 1 + 0.12f * (Noise(u, v, 2, 128, 71) - 0.5f) + 0.03f * Fractal(u, v, 4, 2, 72); }

float Cardboard(float u, float v) { return 1 + 0.03f * std::sin(2 * kPi * v * 32) + 0.06f * Fractal(u, v, 8, 3, 81); }

float Pegboard(float u, float v) {
  constexpr int kHoles = 16;
  float du = u * kHoles, dv = v * kHoles;
  float d = std::hypot(du - std::floor(du) - 0.5f, dv - std::floor(dv) - 0.5f);
  // Measured in hole spacings: fully dark up to 0.14 from the centre, clear from 0.19.
  float hole = std::clamp((d - 0.14f) * 20, 0.0f, 1.0f);
  return (1 + 0.04f * Fractal(u, v, 8, 2, 101)) * (0.3f + 0.7f * hole);
}

float Moss(float u, float v) {
  float clumps = Fractal(u, v, 4, 4, 111);
  float specks = Random01(static_cast<uint32_t>(u * kPatternSize), static_cast<uint32_t>(v * kPatternSize), 112);
  return 1 + 0.35f * clumps + 0.1f * (specks - 0.5f);
}

float Smooth(float, float) { return 1; }

}  // namespace

bool HasGrain(SurfacePattern pattern) { return pattern != SurfacePattern::Plain && pattern != SurfacePattern::Glass; }

// Sets real sizes together with the counts above: 2 m over 8 boards makes each 0.25 m wide.
float PatternRepeat(SurfacePattern pattern) {
  switch (pattern) {
    case SurfacePattern::Planks: return 2;
    case SurfacePattern::Tiles: return 0.6f;
    case SurfacePattern::Stone: return 1.6f;
    case SurfacePattern::Cardboard: return 0.4f;
    case SurfacePattern::Pegboard: return 0.5f;
    default: return 1;
  }
}

std::vector<uint8_t> BuildPattern(SurfacePattern pattern) {
  // Indexed by the enumerator's value, so the order must follow SurfacePattern; an entry left out
  // at the end would be an empty function that throws when called.
  static const std::function<float(float, float)> kBrightness[kPatternCount] = {Smooth,    Wood,   Planks,   Tiles,
                                                                                Plaster,   Brick,  Stone,    Metal,
                                                                                Cardboard, Smooth, Pegboard, Moss};
  const auto& brightness = kBrightness[static_cast<int>(pattern)];
  std::vector<uint8_t> pixels(kPatternSize * kPatternSize * 4);
  for (int y = 0; y < kPatternSize; ++y)
    for (int x = 0; x < kPatternSize; ++x) {
      float b = brightness((x + 0.5f) / kPatternSize, (y + 0.5f) / kPatternSize);
      // 1 becomes 128, leaving headroom up to almost twice the colour; clamping comes first
      // because converting an out-of-range float is undefined.
      auto value = static_cast<uint8_t>(std::clamp(b * 128.0f, 0.0f, 255.0f));
      uint8_t* p = &pixels[(y * kPatternSize + x) * 4];
      p[0] = p[1] = p[2] = value;
      p[3] = 255;
    }
  return pixels;
}

}  // namespace platform::render
