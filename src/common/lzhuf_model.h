// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two models LZHUF's coder and decoder keep in step: the adaptive Huffman
// tree over literals and match lengths, and the fixed code of the upper six
// bits of a match position. Both sides must update them identically after
// every symbol, so they live in one place.
#include <array>
#include <cstdint>

namespace vp::lzhuf {

inline constexpr int kRingSize = 4096;    // the LZSS window
inline constexpr int kLookAhead = 60;     // longest match
inline constexpr int kThreshold = 2;      // a match must be longer than this
inline constexpr int kSymbols = 256 - kThreshold + kLookAhead;  // 314: bytes, then lengths 3..60
inline constexpr int kNodes = kSymbols * 2 - 1;                  // 627
inline constexpr int kRoot = kNodes - 1;
inline constexpr uint32_t kMaxFreq = 0x8000;  // the tree is rebuilt when the root reaches this

// Symbol of a match of `length` bytes (3..60), and back.
constexpr int match_symbol(int length) { return 255 - kThreshold + length; }
constexpr int match_length(int symbol) { return symbol - 255 + kThreshold; }

class AdaptiveTree {
 public:
  AdaptiveTree();

  // Counts one more occurrence of `symbol`, keeping every node's weight no
  // larger than the next node's (the sibling order that keeps the tree a
  // Huffman tree). Halves every weight first when the root has reached
  // kMaxFreq.
  void update(int symbol);

  // The code of `symbol` before update(): its bits, root first, in the low
  // `length` bits of the result.
  uint64_t code(int symbol, int& length) const;

  // Walking from the root: the first child of node `node` (the second is
  // one further). A value >= kNodes is a leaf: symbol = value - kNodes.
  int root() const { return son_[kRoot]; }
  int child(int node) const { return son_[node]; }

 private:
  void rebuild();

  // freq_[kNodes] is a sentinel larger than any weight.
  std::array<uint32_t, kNodes + 1> freq_{};
  // Parent of each node; [kNodes + s] holds the node of symbol s.
  std::array<int, kNodes + kSymbols> parent_{};
  // First child of each node, or kNodes + symbol for a leaf.
  std::array<int, kNodes> son_{};
};

// Position codes: the upper six bits of a match position (0..63) as a
// prefix code of 3 to 8 bits, followed by the lower six bits verbatim.
struct PositionCode {
  uint8_t length;
  uint8_t bits;  // left-aligned in the byte
};
const std::array<PositionCode, 64>& position_codes();

// Decoding side of the same table, indexed by the next eight input bits:
// the upper six position bits and the length of their code.
struct PositionPrefix {
  uint8_t upper;
  uint8_t length;
};
const std::array<PositionPrefix, 256>& position_prefixes();

}  // namespace vp::lzhuf
