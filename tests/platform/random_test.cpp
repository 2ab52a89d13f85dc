#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace platform {
namespace {

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// Worked out from the generator's reference definition, not from ours; seed 42 is the
// reference's own demonstration, whose printed outputs these are.
TEST(Random, GivesTheReferenceSequenceForASeed) {
  struct Case {
    uint32_t seed;
    std::array<uint32_t, 6> first;
  };
  const Case cases[] = {
      {42, {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu}},
      {1, {0x9b6bdda9u, 0x0c31fc48u, 0xce97f8efu, 0x822c03d4u, 0x943e8cf2u, 0x1b75dde3u}},
      {7, {0xa454b9c3u, 0x6c327fbcu, 0x198bc4fdu, 0xb7666de2u, 0xb92c3a58u, 0x7d8e9eefu}},
  };
  for (const Case& c : cases) {
    Random random(c.seed);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(random.Next(), c.first[i]) << "seed " << c.seed << " #" << i;
    // Seeding again restarts the sequence.
    random.Seed(c.seed);
    EXPECT_EQ(random.Next(), c.first[0]);
  }
}

// The ranges are ours too, so a seed draws the same numbers with any standard library. Worked
// out from their definitions; the wide range redraws eight times on the way.
TEST(Random, RangesDrawTheSameNumbersEverywhere) {
  Random random(7);
  for (int expected : {3, 2, 0, 4, 4, 2, 4, 4}) EXPECT_EQ(random.Range(0, 6), expected);
  for (int expected : {1707089565, 1890241225, 512037166, 998363922}) EXPECT_EQ(random.Range(-2, kIntMax), expected);
  for (float expected : {3.21111107f, -0.75226903f, -1.24558663f, -0.705706954f})
    EXPECT_EQ(random.Range(-2.5f, 4.0f), expected);
}

TEST(Random, IntegerRangesStayWithinTheirBounds) {
  struct Case {
    int a, b;
    int lowest, highest;  // the range of results
  };
  const Case cases[] = {
      {0, 3, 0, 2},
      {-7, -2, -7, -3},
      {-3, 3, -3, 2},
      {5, 5, 5, 5},  // empty: a
      {5, 4, 5, 5},
      {kIntMin, kIntMin + 1, kIntMin, kIntMin},
      {kIntMax - 1, kIntMax, kIntMax - 1, kIntMax - 1},
      {kIntMin, kIntMax, kIntMin, kIntMax - 1},
      {-2, kIntMax, -2, kIntMax - 1},  // half the draws are redrawn
  };
  Random random(3);
  for (const Case& c : cases) {
    int seenLowest = kIntMax, seenHighest = kIntMin;
    for (int i = 0; i < 5000; ++i) {
      const int v = random.Range(c.a, c.b);
      ASSERT_GE(v, c.lowest) << c.a << ".." << c.b;
      ASSERT_LE(v, c.highest) << c.a << ".." << c.b;
      seenLowest = std::min(seenLowest, v);
      seenHighest = std::max(seenHighest, v);
    }
    // Small ranges reach both ends; wide ones spread over most of their span.
    const double span = double(c.highest) - c.lowest;
    EXPECT_LE(double(seenLowest) - c.lowest, span * 0.01) << c.a << ".." << c.b;
    EXPECT_LE(c.highest - double(seenHighest), span * 0.01) << c.a << ".." << c.b;
  }
}

TEST(Random, FloatRangesStayWithinTheirBounds) {
  struct Case {
    float a, b;
    float lowest, highest;
  };
  const Case cases[] = {
      {1, 2, 1, 2},
      {-3, -1, -3, -1},
      {2, 2, 2, 2},
      {5, -5, -5, 5},  // either order
      {-1e30f, 1e30f, -1e30f, 1e30f},
  };
  Random random(5);
  for (const Case& c : cases) {
    for (int i = 0; i < 5000; ++i) {
      const float v = random.Range(c.a, c.b);
      ASSERT_GE(v, c.lowest) << c.a << ".." << c.b;
      ASSERT_LE(v, c.highest) << c.a << ".." << c.b;
    }
  }
  for (int i = 0; i < 1000; ++i) {
    const float v = random.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    ASSERT_LE(random.InsideUnitCircle().sqrMagnitude(), 1.0f);
    ASSERT_LE(random.InsideUnitSphere().sqrMagnitude(), 1.0f);
    ASSERT_NEAR(random.OnUnitSphere().magnitude(), 1.0f, 1e-5f);
  }
}

// Pearson's statistic of counts that should all be equal.
double ChiSquare(const std::vector<int>& counts, int draws) {
  const double expected = double(draws) / double(counts.size());
  double sum = 0;
  for (int n : counts) sum += (n - expected) * (n - expected) / expected;
  return sum;
}

// Each range is cut into buckets of equal odds; a fair generator keeps the statistic near the
// bucket count, and the bound sits well above the one-in-a-thousand point. The 3 * 2^29 range
// is where folding draws with a remainder would fill the first two buckets half again as often.
TEST(Random, DrawsSpreadEvenlyOverTheirRange) {
  constexpr int kDraws = 60000;
  Random random(11);
  struct Case {
    const char* name;
    int buckets;
    double bound;
    int (*bucket)(Random&);
  };
  const Case cases[] = {
      {"0..10", 10, 40, [](Random& r) { return r.Range(0, 10); }},
      {"-6..0", 6, 30, [](Random& r) { return r.Range(-6, 0) + 6; }},
      {"3 * 2^29", 3, 25, [](Random& r) { return r.Range(0, 3 << 29) >> 29; }},
      {"whole int", 16, 50, [](Random& r) { return int((int64_t{r.Range(kIntMin, kIntMax)} - kIntMin) >> 28); }},
      {"float 0..1", 16, 50, [](Random& r) { return std::min(int(r.Value() * 16), 15); }},
  };
  for (const Case& c : cases) {
    std::vector<int> counts(size_t(c.buckets), 0);
    for (int i = 0; i < kDraws; ++i) ++counts.at(size_t(c.bucket(random)));
    EXPECT_LT(ChiSquare(counts, kDraws), c.bound) << c.name;
  }
}

}  // namespace
}  // namespace platform
