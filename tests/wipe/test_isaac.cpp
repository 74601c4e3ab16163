// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/isaac.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <endian.h>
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

// The generator as published (readable.c), written plainly: seed words in
// randrsl, randinit(TRUE), then isaac() per batch.
struct TextbookIsaac {
  uint32_t randrsl[256] = {}, mm[256] = {}, aa = 0, bb = 0, cc = 0;

  static void mix(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t& f, uint32_t& g,
                  uint32_t& h) {
    a ^= b << 11; d += a; b += c;
    b ^= c >> 2;  e += b; c += d;
    c ^= d << 8;  f += c; d += e;
    d ^= e >> 16; g += d; e += f;
    e ^= f << 10; h += e; f += g;
    f ^= g >> 4;  a += f; g += h;
    g ^= h << 8;  b += g; h += a;
    h ^= a >> 9;  c += h; a += b;
  }

  void isaac() {
    cc = cc + 1;
    bb = bb + cc;
    for (int i = 0; i < 256; ++i) {
      const uint32_t x = mm[i];
      switch (i % 4) {
        case 0: aa = aa ^ (aa << 13); break;
        case 1: aa = aa ^ (aa >> 6); break;
        case 2: aa = aa ^ (aa << 2); break;
        case 3: aa = aa ^ (aa >> 16); break;
      }
      aa = mm[(i + 128) % 256] + aa;
      const uint32_t y = mm[(x >> 2) % 256] + aa + bb;
      mm[i] = y;
      bb = mm[(y >> 10) % 256] + x;
      randrsl[i] = bb;
    }
  }

  void randinit() {
    uint32_t a, b, c, d, e, f, g, h;
    aa = bb = cc = 0;
    a = b = c = d = e = f = g = h = 0x9e3779b9;
    for (int i = 0; i < 4; ++i) mix(a, b, c, d, e, f, g, h);
    for (int pass = 0; pass < 2; ++pass) {
      const uint32_t* src = pass == 0 ? randrsl : mm;
      for (int i = 0; i < 256; i += 8) {
        a += src[i]; b += src[i + 1]; c += src[i + 2]; d += src[i + 3];
        e += src[i + 4]; f += src[i + 5]; g += src[i + 6]; h += src[i + 7];
        mix(a, b, c, d, e, f, g, h);
        mm[i] = a; mm[i + 1] = b; mm[i + 2] = c; mm[i + 3] = d;
        mm[i + 4] = e; mm[i + 5] = f; mm[i + 6] = g; mm[i + 7] = h;
      }
    }
    isaac();
  }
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

TEST(Isaac, SameStreamAsThePublishedCodeOverManyBatches) {
  // The batch step is rewritten for speed; every word must still be the
  // published one. Zero seed, a counting seed and seeds from the standard
  // generator, 20000 batches each, taken word by word and in bulk.
  StandardGenerator std_gen;
  for (int seed_kind = 0; seed_kind < 4; ++seed_kind) {
    std::array<uint32_t, Isaac::kWords> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) {
      seed[i] = seed_kind == 0 ? 0 : seed_kind == 1 ? static_cast<uint32_t>(i) : std_gen.next32();
    }
    TextbookIsaac ref;
    std::copy(seed.begin(), seed.end(), ref.randrsl);
    ref.randinit();
    Isaac words, bulk;
    words.seed_words_for_test(seed);
    bulk.seed_words_for_test(seed);
    std::vector<uint8_t> bytes(20000 * 1024);
    bulk.fill_bytes(bytes.data(), bytes.size());
    for (int batch = 0; batch < 20000; ++batch) {
      for (int i = 0; i < 256; ++i) {
        const uint32_t want = ref.randrsl[i];
        uint32_t from_bulk;
        std::memcpy(&from_bulk, bytes.data() + (batch * 256 + i) * 4, 4);
        ASSERT_EQ(words.next(), want) << "seed " << seed_kind << " batch " << batch << " word " << i;
        ASSERT_EQ(le32toh(from_bulk), want) << "seed " << seed_kind << " batch " << batch << " word " << i;
      }
      ref.isaac();
    }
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
