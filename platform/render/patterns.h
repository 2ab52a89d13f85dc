#pragma once
// The grain of each surface pattern as a small picture that repeats without a seam, made here
// in code so that the look needs no image files.

#include <cstdint>
#include <vector>

#include "platform/render.h"

namespace platform::render {

/// Side of every pattern's square picture. [Units: px]
constexpr int kPatternSize = 256;
/// How many patterns there are, Plain first.
constexpr int kPatternCount = static_cast<int>(SurfacePattern::Moss) + 1;

/// Whether the pattern's picture has a grain; Plain and Glass are smooth.
bool HasGrain(SurfacePattern pattern);

/// The length of surface that one repeat of the picture covers. [Units: m]
float PatternRepeat(SurfacePattern pattern);

/// kPatternSize² RGBA pixels, rows from the top: brightness of the surface relative to its
/// material's colour, 128 being the colour itself; its right edge runs on into its left and
/// its bottom into its top.
std::vector<uint8_t> BuildPattern(SurfacePattern pattern);

}  // namespace platform::render
