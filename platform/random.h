#pragma once
// The game's seedable random generator. Every number it gives is defined by our own code, so
// one seed plays the same game with any compiler and standard library and a replay matches.

#include <cstdint>

#include "platform/math.h"

namespace platform {

/// PCG32 (XSH RR: 64-bit state, 32-bit output) on one fixed stream, with our own ranges.
class Random {
 public:
  explicit Random(uint32_t seed = 1) { Seed(seed); }
  /// Restarts the sequence: the same seed gives the same numbers.
  void Seed(uint32_t seed);
  /// The next 32 raw bits.
  uint32_t Next();
  /// Uniform in [a, b], both ends included; on a grid of 2^24 steps between them.
  float Range(float a, float b);
  /// Uniform in [a, b), without bias; a when b <= a.
  int Range(int a, int b);
  /// Uniform in [0, 1].
  float Value() { return Range(0.0f, 1.0f); }
  Vector3 InsideUnitSphere();
  Vector3 OnUnitSphere();
  Vector2 InsideUnitCircle();

 private:
  // Uniform in [0, span), without bias; span > 0.
  uint32_t Below(uint32_t span);

  uint64_t _state = 0;
};

}  // namespace platform
