// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The standard generator: the general-purpose random source of the wipe
// engine (seeds ISAAC, draws RNDCH pattern bytes, random passes when ISAAC
// is switched off, scrambled names and times, slack data).
//
// xoshiro256** underneath: fast, 256 bits of state, seeded from the
// operating system's entropy once per process, so two processes started in
// the same clock tick never share a sequence.
#include <cstdint>

namespace vp {

class StandardGenerator {
 public:
  // Seeds from the operating system (see platform/entropy.h).
  StandardGenerator();

  // Raw 64-bit output.
  uint64_t next64() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // One whole 32-bit word, every value equally likely.
  uint32_t next32() { return static_cast<uint32_t>(next64() >> 32); }

  // A uniform value in 0 .. n-1 for 1 <= n <= 2^32 (n = 2^32 gives a whole
  // word). Unbiased: draws that would favour low values are redrawn.
  uint32_t below(uint64_t n);

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

// The process-wide standard generator, seeded on first use.
StandardGenerator& standard_generator();

}  // namespace vp
