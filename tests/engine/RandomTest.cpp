/*
 * Pins what callers may rely on from the engine's random generator: equal seeds repeat a sequence,
 * float draws may touch both ends of their range, and integer draws leave the upper bound out.
 * Fixed seeds make a failure repeat on the next run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/Random.h"

namespace engine {
namespace {

std::vector<std::uint32_t> Draw(Random& random, int n) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(random.NextUInt());
  }
  return out;
}

TEST(Random, SameSeedGivesSameSequence) {
  Random a(42);
  Random b(42);
  EXPECT_EQ(Draw(a, 100), Draw(b, 100));
  // Reseeding after 100 draws must rewind fully: no earlier draw may show in the integers, the
  // float or the range that follow.
  a.InitState(42);
  Random c(42);
  EXPECT_EQ(Draw(a, 100), Draw(c, 100));
  EXPECT_FLOAT_EQ(a.value(), c.value());
  EXPECT_EQ(a.Range(0, 1000), c.Range(0, 1000));
}

TEST(Random, NearbySeedsGiveDifferentSequences) {
  std::set<std::vector<std::uint32_t>> sequences;
  for (std::uint32_t seed : {0u, 1u, 2u, 0xFFFFFFFFu}) {
    Random r(seed);
    const auto drawn = Draw(r, 8);
    EXPECT_GT(std::set<std::uint32_t>(drawn.begin(), drawn.end()).size(), 1u) << seed;
    sequences.insert(drawn);
  }
  EXPECT_EQ(sequences.size(), 4u);
}

TEST(Random, ValueStaysWithinZeroAndOne) {
  Random r(7);
  // The extremes start swapped, so the draws alone decide both.
  float lo = 1.0f;
  float hi = 0.0f;
  for (int i = 0; i < 20000; ++i) {
    const float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.99f);
}

TEST(Random, FloatRangeStaysBetweenItsEndsInEitherOrder) {
  Random r(9);
  for (int i = 0; i < 5000; ++i) {
    const float a = r.Range(-2.0f, 3.0f);
    ASSERT_GE(a, -2.0f);
    ASSERT_LE(a, 3.0f);
    const float b = r.Range(5.0f, 1.0f);
    ASSERT_GE(b, 1.0f);
    ASSERT_LE(b, 5.0f);
  }
  EXPECT_EQ(r.Range(4.0f, 4.0f), 4.0f);
}

TEST(Random, IntRangeExcludesMaxAndReachesEveryValue) {
  Random r(11);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = r.Range(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 4);
    seen.insert(v);
  }
  // Seven integers: -3 to 3.
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(r.Range(5, 5), 5);
  // Reversed ends give the first argument.
  EXPECT_EQ(r.Range(5, 2), 5);
  for (int i = 0; i < 100; ++i) {
    // This width, 2^32 - 1, overflows a signed int.
    const int wide = r.Range(INT_MIN, INT_MAX);
    ASSERT_LT(wide, INT_MAX);
  }
}

}  // namespace
}  // namespace engine
