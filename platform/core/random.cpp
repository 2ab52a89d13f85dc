#include "platform/random.h"

#include <cmath>
#include <utility>

namespace platform {
namespace {

// PCG32 over xoshiro128**: a 64-bit state seeded straight from the seed, with no bad states
// to steer clear of and published reference outputs to test against.
constexpr uint64_t kMultiplier = 6364136223846793005u;
// The reference's demonstration stream (54), so that its published outputs test ours.
constexpr uint64_t kIncrement = (54u << 1) | 1u;

}  // namespace

void Random::Seed(uint32_t seed) {
  _state = 0;
  Next();
  _state += seed;
  Next();
}

uint32_t Random::Next() {
  const uint64_t old = _state;
  _state = old * kMultiplier + kIncrement;
  const auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rotation = static_cast<uint32_t>(old >> 59u);
  return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

// Lemire's multiply-and-shift: the high half of draw * span, redrawn on the few low halves
// that would favour some results.
uint32_t Random::Below(uint32_t span) {
  uint64_t product = uint64_t{Next()} * span;
  auto low = static_cast<uint32_t>(product);
  if (low < span) {
    const uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      product = uint64_t{Next()} * span;
      low = static_cast<uint32_t>(product);
    }
  }
  return static_cast<uint32_t>(product >> 32u);
}

float Random::Range(float a, float b) {
  if (b < a) std::swap(a, b);
  // Draw on a closed grid so that both ends can come out.
  constexpr uint32_t kSteps = 1u << 24;
  const uint32_t k = Below(kSteps + 1);
  return a + (b - a) * (static_cast<float>(k) / static_cast<float>(kSteps));
}

int Random::Range(int a, int b) {
  if (b <= a) return a;
  const auto span = static_cast<uint32_t>(int64_t{b} - a);
  return static_cast<int>(int64_t{a} + Below(span));
}

Vector3 Random::OnUnitSphere() {
  for (;;) {
    Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    float sqr = v.sqrMagnitude();
    if (sqr > 1e-6f && sqr <= 1.0f) return v / std::sqrt(sqr);
  }
}

Vector3 Random::InsideUnitSphere() {
  for (;;) {
    Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

Vector2 Random::InsideUnitCircle() {
  for (;;) {
    Vector2 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

}  // namespace platform
