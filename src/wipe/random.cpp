// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/random.h"

#include "platform/entropy.h"

namespace vp {

StandardGenerator::StandardGenerator() {
  do {
    os_entropy(s_, sizeof s_);
  } while ((s_[0] | s_[1] | s_[2] | s_[3]) == 0);  // the one state xoshiro cannot leave
}

uint32_t StandardGenerator::below(uint64_t n) {
  if (n >= (uint64_t{1} << 32) || n == 0) return next32();
  // Lemire's multiply-and-reject: the high half of w * n, redrawing the few
  // words whose low half falls in the biased zone.
  uint64_t m = uint64_t{next32()} * n;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < n) {
    const uint32_t threshold = static_cast<uint32_t>((uint64_t{1} << 32) % n);
    while (low < threshold) {
      m = uint64_t{next32()} * n;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

StandardGenerator& standard_generator() {
  static StandardGenerator g;
  return g;
}

}  // namespace vp
