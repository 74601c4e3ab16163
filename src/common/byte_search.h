// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Searching a stream of bytes (a raw device read block by block, or an image
// held in memory) for several needles at once, matches that straddle two
// blocks included. Used by purgo-search and by the forensic tests, so that
// what the tests call "left on the disk" is what users can check themselves.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vp {

struct ByteMatch {
  uint64_t offset = 0;      // of the first byte of the match in the stream
  std::size_t needle = 0;   // index into the needles given
  bool operator==(const ByteMatch&) const = default;
};

class ByteSearch {
 public:
  // Empty needles are dropped from the search (they would match anywhere);
  // their index stays reserved so that indexes keep matching the caller's.
  explicit ByteSearch(std::vector<std::string> needles);

  // The next `length` bytes of the stream; `on_match` is called once for
  // every match that ends within them, in no particular order.
  using MatchFn = std::function<void(const ByteMatch&)>;
  void feed(const char* data, std::size_t length, const MatchFn& on_match);

  // Bytes fed so far.
  uint64_t position() const { return position_; }
  const std::vector<std::string>& needles() const { return needles_; }

 private:
  // Matches lying wholly in data[0, length); with `seam` > 0 only those
  // that start before data[seam] and end after it. `base` is the stream
  // offset of data[0].
  void scan(const char* data, std::size_t length, uint64_t base, std::size_t seam, const MatchFn& on_match) const;

  std::vector<std::string> needles_;
  std::vector<std::size_t> short_;   // searched one by one (memmem)
  // Many long needles (the blocks of a file) are found together: 8 bytes of
  // each (its anchor) are looked up at every offset, in a bit filter, then
  // in a table, then the whole needle is compared.
  struct Anchor {
    std::size_t needle;
    std::size_t offset;  // of the anchor in the needle
  };
  std::unordered_multimap<uint64_t, Anchor> long_;
  std::vector<uint64_t> long_filter_;
  unsigned filter_shift_ = 64;
  std::size_t longest_ = 0;
  std::string tail_;  // the last longest_-1 bytes fed
  uint64_t position_ = 0;

 public:
  static constexpr std::size_t kAnchor = 8;
  static constexpr std::size_t kLongNeedle = 32;
};

// Every match of `needles` in `data`, sorted by offset then needle.
std::vector<ByteMatch> find_all(std::string_view data, const std::vector<std::string>& needles);

}  // namespace vp
