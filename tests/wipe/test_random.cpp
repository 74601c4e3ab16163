// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace vp {
namespace {

TEST(StandardGenerator, BelowStaysInRangeAndReachesBothEnds) {
  StandardGenerator g;
  for (uint64_t n : {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{26}, uint64_t{256}, uint64_t{1000003}}) {
    std::set<uint32_t> seen;
    for (int i = 0; i < 20000; ++i) {
      const uint32_t v = g.below(n);
      ASSERT_LT(v, n);
      seen.insert(v);
    }
    if (n <= 256) {
      EXPECT_EQ(seen.size(), n) << n;
    }
  }
  // The full 32-bit range gives whole words: high bits appear too.
  uint32_t ored = 0;
  for (int i = 0; i < 64; ++i) ored |= g.below(uint64_t{1} << 32);
  EXPECT_EQ(ored, 0xFFFFFFFFu);
}

TEST(StandardGenerator, RoughlyUniform) {
  StandardGenerator g;
  std::array<int, 6> counts{};
  const int draws = 60000;
  for (int i = 0; i < draws; ++i) ++counts[g.below(6)];
  // Expected 10000 each; the standard deviation is about 91.
  for (int c : counts) {
    EXPECT_GT(c, 9000);
    EXPECT_LT(c, 11000);
  }
}

// Seeded from the operating system, not the clock: two generators made in
// the same instant still differ.
TEST(StandardGenerator, IndependentSeeds) {
  StandardGenerator a, b;
  EXPECT_NE(a.next64(), b.next64());
  EXPECT_EQ(&standard_generator(), &standard_generator());
}

}  // namespace
}  // namespace vp
