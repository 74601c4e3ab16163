#include "wipe/isaac.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "wipe/random.h"

namespace vp {
namespace {

// Bob Jenkins' published test vector (randvect.txt, from readable.c): an
// all-zero seed, randinit(TRUE) -- which generates one batch -- then the
// next batch printed from index 0 upwards. Our seeding also generates the
// first batch, so the published words are words 256.. of our stream.
constexpr std::array<uint32_t, 16> kRandvectStart = {
    0xf650e4c8, 0xe448e96d, 0x98db2fb4, 0xf5fad54f, 0x433f1afb, 0xedec154a, 0xd8370487, 0x46ca4f9a,
    0x5de3743e, 0x88381097, 0xf1d444eb, 0x823cedb6, 0x6a83e1e0, 0x4a5f6355, 0xc7442433, 0x25890e2e,
};

Isaac zero_seeded() {
  Isaac g;
  const std::array<uint32_t, Isaac::kWords> zeros{};
  g.seed_words_for_test(zeros);
  return g;
}

TEST(Isaac, ZeroSeedGivesPublishedVectorFromTheSecondBatch) {
  Isaac g = zero_seeded();
  for (int i = 0; i < 256; ++i) g.next();
  // The 257th word is the first of a newly generated batch.
  for (std::size_t i = 0; i < kRandvectStart.size(); ++i) {
    EXPECT_EQ(g.next(), kRandvectStart[i]) << "word " << 256 + i;
  }
}

TEST(Isaac, FillBytesIsTheWordStreamLeastSignificantByteFirst) {
  // Lengths across batch boundaries and with 1 to 3 byte tails.
  for (std::size_t n : {1u, 3u, 4u, 6u, 1023u, 1024u, 1025u, 4099u, 524288u}) {
    Isaac words = zero_seeded();
    Isaac bytes = zero_seeded();
    // A second fill that starts inside a batch and spans several.
    const std::size_t m = 9000;
    std::vector<uint8_t> got(n + m);
    bytes.fill_bytes(got.data(), n);
    bytes.fill_bytes(got.data() + n, m);
    std::vector<uint8_t> want;
    while (want.size() < n) {
      uint32_t w = words.next();
      for (int k = 0; k < 4 && want.size() < n; ++k, w >>= 8) want.push_back(static_cast<uint8_t>(w));
    }
    while (want.size() < n + m) {
      uint32_t w = words.next();
      for (int k = 0; k < 4 && want.size() < n + m; ++k, w >>= 8) want.push_back(static_cast<uint8_t>(w));
    }
    ASSERT_EQ(got, want) << "n=" << n;
    // The tail consumed one whole word: both streams continue in step.
    EXPECT_EQ(bytes.next(), words.next()) << "n=" << n;
  }
}

TEST(Isaac, ValueBelowIsTheHighHalfOfTheProduct) {
  Isaac a = zero_seeded();
  Isaac b = zero_seeded();
  for (int i = 0; i < 1000; ++i) {
    const uint32_t n = static_cast<uint32_t>(i % 7 == 0 ? 1 : 1 + i * 2654435761u % 300);
    const uint32_t w = b.next();
    const uint32_t v = a.below(n);
    EXPECT_EQ(v, static_cast<uint32_t>((uint64_t{w} * n) >> 32));
    EXPECT_LT(v, n);
    if (n == 1) {
      EXPECT_EQ(v, 0u);
    }
  }
}

TEST(Isaac, SeedingFromTheStandardGeneratorNeverRepeatsAStream) {
  StandardGenerator std_gen;
  Isaac a, b;
  a.seed(std_gen);
  b.seed(std_gen);  // continues the standard generator's sequence
  std::vector<uint8_t> x(4096), y(4096);
  a.fill_bytes(x.data(), x.size());
  b.fill_bytes(y.data(), y.size());
  EXPECT_NE(x, y);
  Isaac z = zero_seeded();
  std::vector<uint8_t> zz(4096);
  z.fill_bytes(zz.data(), zz.size());
  EXPECT_NE(x, zz);
}

}  // namespace
}  // namespace vp
