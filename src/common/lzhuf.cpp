// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/lzhuf.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "common/lzhuf_model.h"

namespace vp {
namespace {

using namespace lzhuf;

constexpr std::size_t kHeaderSize = 4;
constexpr int kNil = kRingSize;  // "no node" in the match tree

// The ring starts as blanks, so text that begins with blanks matches at
// once; the last kLookAhead bytes are where the first input goes.
constexpr int kStart = kRingSize - kLookAhead;

// Finds the longest earlier match for the text at each ring position: one
// binary search tree per first byte over the strings of the window, as the
// 1988 coder keeps it. Ties go to the nearest position, which has the
// shortest code. The choices must be those of that coder for its streams to
// come out byte for byte the same.
class MatchTree {
 public:
  MatchTree() {
    for (int i = kRingSize + 1; i <= kRingSize + 256; ++i) right_[i] = kNil;
    for (int i = 0; i < kRingSize; ++i) parent_[i] = kNil;
  }

  std::array<uint8_t, kRingSize + kLookAhead - 1> text{};
  int match_position = 0;
  int match_length = 0;

  void insert(int r) {
    int cmp = 1;
    const uint8_t* key = &text[r];
    int p = kRingSize + 1 + key[0];
    right_[r] = left_[r] = kNil;
    match_length = 0;
    for (;;) {
      if (cmp >= 0) {
        if (right_[p] == kNil) {
          right_[p] = r;
          parent_[r] = p;
          return;
        }
        p = right_[p];
      } else {
        if (left_[p] == kNil) {
          left_[p] = r;
          parent_[r] = p;
          return;
        }
        p = left_[p];
      }
      int i = 1;
      for (; i < kLookAhead; ++i) {
        cmp = key[i] - text[p + i];
        if (cmp != 0) break;
      }
      if (i > kThreshold) {
        const int distance = ((r - p) & (kRingSize - 1)) - 1;
        if (i > match_length) {
          match_position = distance;
          match_length = i;
          if (match_length >= kLookAhead) break;
        }
        if (i == match_length && distance < match_position) match_position = distance;
      }
    }
    // A full-length match: the new string takes the old one's place.
    parent_[r] = parent_[p];
    left_[r] = left_[p];
    right_[r] = right_[p];
    parent_[left_[p]] = r;
    parent_[right_[p]] = r;
    if (right_[parent_[p]] == p) {
      right_[parent_[p]] = r;
    } else {
      left_[parent_[p]] = r;
    }
    parent_[p] = kNil;
  }

  void remove(int p) {
    if (parent_[p] == kNil) return;
    int q;
    if (right_[p] == kNil) {
      q = left_[p];
    } else if (left_[p] == kNil) {
      q = right_[p];
    } else {
      q = left_[p];
      if (right_[q] != kNil) {
        do {
          q = right_[q];
        } while (right_[q] != kNil);
        right_[parent_[q]] = left_[q];
        parent_[left_[q]] = parent_[q];
        left_[q] = left_[p];
        parent_[left_[p]] = q;
      }
      right_[q] = right_[p];
      parent_[right_[p]] = q;
    }
    parent_[q] = parent_[p];
    if (right_[parent_[p]] == p) {
      right_[parent_[p]] = q;
    } else {
      left_[parent_[p]] = q;
    }
    parent_[p] = kNil;
  }

 private:
  // Nodes 0..kRingSize-1 are ring positions, kRingSize is "none" (its
  // parent slot is written and never read), kRingSize+1+b the root of the
  // tree of first byte b.
  std::array<int, kRingSize + 1> left_{};
  std::array<int, kRingSize + 257> right_{};
  std::array<int, kRingSize + 1> parent_{};
};

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  // The low `count` bits of `bits`, most significant first.
  void put(uint64_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>((byte_ << 1) | ((bits >> i) & 1));
      if (++filled_ == 8) {
        out_.push_back(static_cast<char>(byte_));
        byte_ = 0;
        filled_ = 0;
      }
    }
  }
  void finish() {
    if (filled_ > 0) out_.push_back(static_cast<char>(byte_ << (8 - filled_)));
    filled_ = 0;
  }

 private:
  std::string& out_;
  uint8_t byte_ = 0;
  int filled_ = 0;
};

// Reads bits most significant first. Past the end it gives zeros, as the
// 1988 decoder does, but remembers that it did: a stream whose codes need
// those bits was cut short.
class BitReader {
 public:
  explicit BitReader(std::string_view in) : in_(in) {}
  int bit() {
    const std::size_t byte = pos_ >> 3;
    if (byte >= in_.size()) {
      overrun_ = true;
      return 0;
    }
    const int b = (static_cast<uint8_t>(in_[byte]) >> (7 - (pos_ & 7))) & 1;
    ++pos_;
    return b;
  }
  unsigned bits(int count) {
    unsigned v = 0;
    for (int i = 0; i < count; ++i) v = (v << 1) | static_cast<unsigned>(bit());
    return v;
  }
  bool overrun() const { return overrun_; }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
  bool overrun_ = false;
};

void encode_position(BitWriter& w, int position) {
  const PositionCode& c = position_codes()[static_cast<std::size_t>(position >> 6)];
  w.put(c.bits >> (8 - c.length), c.length);
  w.put(static_cast<uint64_t>(position & 0x3F), 6);
}

int decode_position(BitReader& r) {
  // Eight bits hold the prefix of the upper six bits and the first of the
  // lower ones; the rest of the lower six follow.
  const unsigned first = r.bits(8);
  const PositionPrefix& p = position_prefixes()[first];
  const unsigned low = (first << (p.length - 2)) | r.bits(p.length - 2);
  return static_cast<int>((static_cast<unsigned>(p.upper) << 6) | (low & 0x3F));
}

void encode_symbol(BitWriter& w, AdaptiveTree& tree, int symbol) {
  int length = 0;
  const uint64_t bits = tree.code(symbol, length);
  w.put(bits, length);
  tree.update(symbol);
}

int decode_symbol(BitReader& r, AdaptiveTree& tree) {
  int node = tree.root();
  while (node < kNodes) {
    node = tree.child(node + r.bit());
    if (r.overrun()) return -1;
  }
  const int symbol = node - kNodes;
  tree.update(symbol);
  return symbol;
}

void put_size(std::string& out, uint32_t size) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
}

uint32_t get_size(std::string_view in) {
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(static_cast<uint8_t>(in[i])) << (8 * i);
  return size;
}

}  // namespace

std::size_t lzhuf_max_output(std::size_t stream_size) {
  if (stream_size <= kHeaderSize) return 0;
  // Six bytes per coded bit at best: kLookAhead bytes for ten bits.
  return (stream_size - kHeaderSize) * 8 * kLookAhead / 10;
}

LzhufError lzhuf_decompress(std::string_view stream, std::size_t limit, std::string& out) {
  out.clear();
  if (stream.size() < kHeaderSize) return LzhufError::no_header;
  const std::size_t size = get_size(stream);
  if (size == 0) return LzhufError::none;
  if (size > limit) return LzhufError::over_limit;
  if (size > lzhuf_max_output(stream.size())) return LzhufError::size_impossible;

  BitReader reader(stream.substr(kHeaderSize));
  // The tree is some 10 KB: on the heap, like the window.
  auto tree = std::make_unique<AdaptiveTree>();
  auto ring = std::make_unique<std::array<uint8_t, kRingSize>>();
  ring->fill(0);
  for (int i = 0; i < kStart; ++i) (*ring)[i] = ' ';
  int r = kStart;
  out.reserve(size);
  while (out.size() < size) {
    const int c = decode_symbol(reader, *tree);
    if (c < 0) break;
    if (c < 256) {
      out.push_back(static_cast<char>(c));
      (*ring)[r] = static_cast<uint8_t>(c);
      r = (r + 1) & (kRingSize - 1);
      continue;
    }
    const int from = (r - decode_position(reader) - 1) & (kRingSize - 1);
    if (reader.overrun()) break;
    const int length = match_length(c);
    // A match may reach past the announced size; the size is what counts.
    for (int k = 0; k < length && out.size() < size; ++k) {
      const uint8_t b = (*ring)[(from + k) & (kRingSize - 1)];
      out.push_back(static_cast<char>(b));
      (*ring)[r] = b;
      r = (r + 1) & (kRingSize - 1);
    }
  }
  if (reader.overrun()) {
    out.clear();
    return LzhufError::truncated;
  }
  return LzhufError::none;
}

std::string lzhuf_compress(std::string_view data) {
  if (data.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("LZHUF: input over 4 GiB");
  std::string out;
  out.reserve(kHeaderSize + data.size() / 2 + 16);
  put_size(out, static_cast<uint32_t>(data.size()));
  if (data.empty()) return out;

  auto tree = std::make_unique<AdaptiveTree>();
  auto match = std::make_unique<MatchTree>();
  BitWriter writer(out);
  std::size_t next = 0;  // next input byte
  auto& text = match->text;

  int s = 0;
  int r = kStart;
  for (int i = s; i < r; ++i) text[i] = ' ';
  int len = 0;
  for (; len < kLookAhead && next < data.size(); ++len) text[r + len] = static_cast<uint8_t>(data[next++]);
  for (int i = 1; i <= kLookAhead; ++i) match->insert(r - i);
  match->insert(r);
  do {
    if (match->match_length > len) match->match_length = len;
    if (match->match_length <= kThreshold) {
      match->match_length = 1;
      encode_symbol(writer, *tree, text[r]);
    } else {
      encode_symbol(writer, *tree, match_symbol(match->match_length));
      encode_position(writer, match->match_position);
    }
    const int last_match_length = match->match_length;
    int i = 0;
    for (; i < last_match_length && next < data.size(); ++i) {
      const auto c = static_cast<uint8_t>(data[next++]);
      match->remove(s);
      text[s] = c;
      // The bytes past the ring's end mirror its start, so comparisons
      // never wrap.
      if (s < kLookAhead - 1) text[s + kRingSize] = c;
      s = (s + 1) & (kRingSize - 1);
      r = (r + 1) & (kRingSize - 1);
      match->insert(r);
    }
    while (i++ < last_match_length) {
      match->remove(s);
      s = (s + 1) & (kRingSize - 1);
      r = (r + 1) & (kRingSize - 1);
      if (--len) match->insert(r);
    }
  } while (len > 0);
  writer.finish();
  return out;
}

}  // namespace vp
