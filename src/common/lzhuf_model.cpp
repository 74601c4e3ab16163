// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/lzhuf_model.h"

#include <algorithm>
#include <stdexcept>

namespace vp::lzhuf {
namespace {

// The position table of the 1988 coder: code lengths and left-aligned codes
// of the upper six position bits. Near positions (recent text) get the short
// codes.
constexpr uint8_t kCodeLength[64] = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};
constexpr uint8_t kCode[64] = {
    0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90,
    0x94, 0x98, 0x9C, 0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2,
    0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE, 0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC,
    0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE, 0xF0, 0xF1, 0xF2, 0xF3,
    0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

constexpr std::array<PositionCode, 64> make_codes() {
  std::array<PositionCode, 64> t{};
  for (int i = 0; i < 64; ++i) t[i] = PositionCode{kCodeLength[i], kCode[i]};
  return t;
}

// Every byte that starts with a code's bits decodes to that code: the
// decoder looks at eight bits at once and takes only `length` of them.
constexpr std::array<PositionPrefix, 256> make_prefixes() {
  std::array<PositionPrefix, 256> t{};
  for (int i = 0; i < 64; ++i) {
    const int span = 1 << (8 - kCodeLength[i]);
    for (int b = 0; b < span; ++b) t[kCode[i] + b] = PositionPrefix{static_cast<uint8_t>(i), kCodeLength[i]};
  }
  return t;
}

constexpr std::array<PositionCode, 64> kCodes = make_codes();
constexpr std::array<PositionPrefix, 256> kPrefixes = make_prefixes();

// The table is a complete prefix code: every byte value is claimed once.
constexpr bool prefixes_complete() {
  int claimed = 0;
  for (int i = 0; i < 64; ++i) claimed += 1 << (8 - kCodeLength[i]);
  return claimed == 256;
}
static_assert(prefixes_complete());

}  // namespace

const std::array<PositionCode, 64>& position_codes() { return kCodes; }
const std::array<PositionPrefix, 256>& position_prefixes() { return kPrefixes; }

AdaptiveTree::AdaptiveTree() {
  for (int i = 0; i < kSymbols; ++i) {
    freq_[i] = 1;
    son_[i] = i + kNodes;
    parent_[i + kNodes] = i;
  }
  for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
    freq_[j] = freq_[i] + freq_[i + 1];
    son_[j] = i;
    parent_[i] = parent_[i + 1] = j;
  }
  freq_[kNodes] = 0xFFFF;
  parent_[kRoot] = 0;
}

void AdaptiveTree::rebuild() {
  // Leaves to the front, each weight halved (rounded up so none becomes 0).
  int j = 0;
  for (int i = 0; i < kNodes; ++i) {
    if (son_[i] >= kNodes) {
      freq_[j] = (freq_[i] + 1) / 2;
      son_[j] = son_[i];
      ++j;
    }
  }
  // Join the two lightest free nodes and place the sum where it keeps the
  // weights in ascending order.
  for (int i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
    const uint32_t f = freq_[i] + freq_[i + 1];
    int k = n - 1;
    while (f < freq_[k]) --k;
    ++k;
    std::copy_backward(freq_.begin() + k, freq_.begin() + n, freq_.begin() + n + 1);
    std::copy_backward(son_.begin() + k, son_.begin() + n, son_.begin() + n + 1);
    freq_[k] = f;
    son_[k] = i;
  }
  for (int i = 0; i < kNodes; ++i) {
    const int k = son_[i];
    if (k >= kNodes) {
      parent_[k] = i;
    } else {
      parent_[k] = parent_[k + 1] = i;
    }
  }
}

void AdaptiveTree::update(int symbol) {
  if (freq_[kRoot] == kMaxFreq) rebuild();
  int c = parent_[symbol + kNodes];
  do {
    const uint32_t k = ++freq_[c];
    // A node that became heavier than its right neighbour swaps places with
    // the last node of the lighter weight, so the order holds again.
    int l = c + 1;
    if (k > freq_[l]) {
      while (k > freq_[++l]) {
      }
      --l;
      freq_[c] = freq_[l];
      freq_[l] = k;

      const int i = son_[c];
      parent_[i] = l;
      if (i < kNodes) parent_[i + 1] = l;

      const int j = son_[l];
      son_[l] = i;
      parent_[j] = c;
      if (j < kNodes) parent_[j + 1] = c;
      son_[c] = j;

      c = l;
    }
    c = parent_[c];
  } while (c != 0);
}

uint64_t AdaptiveTree::code(int symbol, int& length) const {
  uint64_t bits = 0;
  length = 0;
  // From the leaf up: an odd node is its parent's second child (bit 1).
  for (int k = parent_[symbol + kNodes]; k != kRoot; k = parent_[k]) {
    bits |= static_cast<uint64_t>(k & 1) << length;
    // Weights below kMaxFreq keep the tree far shallower than this.
    if (++length > 63) throw std::logic_error("LZHUF tree deeper than 63 levels");
  }
  return bits;
}

}  // namespace vp::lzhuf
