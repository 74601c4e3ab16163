// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/isaac.h"

#include <bit>
#include <cstring>

#include "wipe/random.h"

namespace vp {

namespace {

#define VP_ISAAC_MIX(a, b, c, d, e, f, g, h) \
  do {                                      \
    a ^= b << 11; d += a; b += c;           \
    b ^= c >> 2;  e += b; c += d;           \
    c ^= d << 8;  f += c; d += e;           \
    d ^= e >> 16; g += d; e += f;           \
    e ^= f << 10; h += e; f += g;           \
    f ^= g >> 4;  a += f; g += h;           \
    g ^= h << 8;  b += g; h += a;           \
    h ^= a >> 9;  c += h; a += b;           \
  } while (0)

}  // namespace

void Isaac::seed(StandardGenerator& g) {
  for (auto& w : results_) w = g.next32();
  init_from_results();
}

void Isaac::seed_words_for_test(std::span<const uint32_t, kWords> words) {
  std::copy(words.begin(), words.end(), results_.begin());
  init_from_results();
}

void Isaac::init_from_results() {
  a_ = b_ = c_ = 0;
  uint32_t a, b, c, d, e, f, g, h;
  a = b = c = d = e = f = g = h = 0x9e3779b9u;
  for (int i = 0; i < 4; ++i) VP_ISAAC_MIX(a, b, c, d, e, f, g, h);

  for (std::size_t i = 0; i < kWords; i += 8) {
    a += results_[i];     b += results_[i + 1]; c += results_[i + 2]; d += results_[i + 3];
    e += results_[i + 4]; f += results_[i + 5]; g += results_[i + 6]; h += results_[i + 7];
    VP_ISAAC_MIX(a, b, c, d, e, f, g, h);
    memory_[i] = a;     memory_[i + 1] = b; memory_[i + 2] = c; memory_[i + 3] = d;
    memory_[i + 4] = e; memory_[i + 5] = f; memory_[i + 6] = g; memory_[i + 7] = h;
  }
  for (std::size_t i = 0; i < kWords; i += 8) {
    a += memory_[i];     b += memory_[i + 1]; c += memory_[i + 2]; d += memory_[i + 3];
    e += memory_[i + 4]; f += memory_[i + 5]; g += memory_[i + 6]; h += memory_[i + 7];
    VP_ISAAC_MIX(a, b, c, d, e, f, g, h);
    memory_[i] = a;     memory_[i + 1] = b; memory_[i + 2] = c; memory_[i + 3] = d;
    memory_[i + 4] = e; memory_[i + 5] = f; memory_[i + 6] = g; memory_[i + 7] = h;
  }
  for (std::size_t i = 0; i < kWords; ++i) shifted_[i] = memory_[i] << 14;
  generate();
}

#undef VP_ISAAC_MIX

// The published batch step. Its speed is set by one chain of dependent
// operations per word: b feeds y, y selects the memory word that becomes the
// next b. Written as published that chain is an add, a shift, a mask, a load
// and another add. Two rewrites shorten it without changing a single output
// word:
// - b(i-1) = m[idx(i-1)] + x(i-1) is folded into the next y, so the partial
//   sum t = m[(x >> 2) & 0xff] + a + x(i-1) is ready before the load lands;
// - shifted_ holds every memory word shifted 14 bits left. Bits 10 to 17 of
//   y are then the top byte of (t << 14) + shifted_[idx], and addition
//   commutes with the shift modulo 2^32, so the index comes out of one add
//   and one shift. The chain is now load, add, shift.
// The loop is split in two halves so that the partner word
// m[(i + 128) mod 256] needs no modulo, and unrolled by the four shift kinds
// so the compiler sees no switch.
void Isaac::generate() { generate_into(results_.data()); }

void Isaac::generate_into(uint32_t* r) {
  uint32_t* const m = memory_.data();
  uint32_t* const s = shifted_.data();
  uint32_t a = a_;
  const uint32_t b0 = b_ + (++c_);

  // Word 0 as published: the b it starts from is not of the form m[..] + x.
  uint32_t x_prev = m[0];
  a = (a ^ (a << 13)) + m[128];
  const uint32_t y0 = m[(x_prev >> 2) & 0xff] + a + b0;
  m[0] = y0;
  s[0] = y0 << 14;
  uint32_t idx = (y0 >> 10) & 0xff;

  // Word i, finishing word i-1 on the way: its b is published as r[i-1].
#define VP_ISAAC_STEP(mix, i, partner)                          \
  do {                                                          \
    const uint32_t x = m[i];                                    \
    a = (a ^ (mix)) + (partner);                                \
    const uint32_t t = m[(x >> 2) & 0xff] + a + x_prev;         \
    const uint32_t picked = m[idx];                             \
    const uint32_t y_shifted = (t << 14) + s[idx];              \
    r[(i) - 1] = picked + x_prev;                               \
    m[i] = t + picked;                                          \
    s[i] = y_shifted;                                           \
    idx = y_shifted >> 24;                                      \
    x_prev = x;                                                 \
  } while (0)

  VP_ISAAC_STEP(a >> 6, 1, m[129]);
  VP_ISAAC_STEP(a << 2, 2, m[130]);
  VP_ISAAC_STEP(a >> 16, 3, m[131]);
  for (std::size_t i = 4; i < kWords / 2; i += 4) {
    VP_ISAAC_STEP(a << 13, i, m[i + 128]);
    VP_ISAAC_STEP(a >> 6, i + 1, m[i + 129]);
    VP_ISAAC_STEP(a << 2, i + 2, m[i + 130]);
    VP_ISAAC_STEP(a >> 16, i + 3, m[i + 131]);
  }
  for (std::size_t i = kWords / 2; i < kWords; i += 4) {
    VP_ISAAC_STEP(a << 13, i, m[i - 128]);
    VP_ISAAC_STEP(a >> 6, i + 1, m[i - 127]);
    VP_ISAAC_STEP(a << 2, i + 2, m[i - 126]);
    VP_ISAAC_STEP(a >> 16, i + 3, m[i - 125]);
  }
#undef VP_ISAAC_STEP

  const uint32_t b = m[idx] + x_prev;
  r[kWords - 1] = b;
  a_ = a;
  b_ = b;
  position_ = 0;
}

void Isaac::fill_bytes(uint8_t* out, std::size_t n) {
  while (n >= 4) {
    // Whole batches go straight into the caller's buffer; the result words
    // are only needed for the batch that stays partly unused.
    if constexpr (std::endian::native == std::endian::little) {
      if (position_ == 0 && n >= 2 * kWords * 4 && reinterpret_cast<uintptr_t>(out) % alignof(uint32_t) == 0) {
        std::memcpy(out, results_.data(), kWords * 4);
        out += kWords * 4;
        n -= kWords * 4;
        while (n >= 2 * kWords * 4) {
          generate_into(reinterpret_cast<uint32_t*>(out));
          out += kWords * 4;
          n -= kWords * 4;
        }
        generate();
        continue;
      }
    }
    const std::size_t avail = kWords - position_;
    const std::size_t words = std::min(avail, n / 4);
    const uint32_t* src = results_.data() + position_;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, src, words * 4);
    } else {
      for (std::size_t k = 0; k < words; ++k) {
        const uint32_t w = src[k];
        out[4 * k] = static_cast<uint8_t>(w);
        out[4 * k + 1] = static_cast<uint8_t>(w >> 8);
        out[4 * k + 2] = static_cast<uint8_t>(w >> 16);
        out[4 * k + 3] = static_cast<uint8_t>(w >> 24);
      }
    }
    out += words * 4;
    n -= words * 4;
    if (words == avail) {
      generate();
    } else {
      position_ = static_cast<uint8_t>(position_ + words);
    }
  }
  if (n > 0) {
    uint32_t w = next();
    for (std::size_t k = 0; k < n; ++k, w >>= 8) out[k] = static_cast<uint8_t>(w);
  }
}

Isaac& isaac_generator() {
  static Isaac g;
  static bool seeded = [] {
    g.seed(standard_generator());
    return true;
  }();
  (void)seeded;
  return g;
}

}  // namespace vp
