// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/byte_search.h"

#include <algorithm>
#include <cstring>

namespace vp {

namespace {

// Needles this long or longer go to the anchor table once there are more of
// them than memmem passes would be cheap for.
constexpr std::size_t kManyLong = 4;
// Filter bits: 64 per needle, so that few offsets pass it by chance, yet
// as few as that, since the filter is read at every offset and should stay
// in the fastest caches.
constexpr unsigned kFewestFilterBits = 15;
constexpr unsigned kMostFilterBits = 24;

uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::size_t filter_bit(uint64_t v, unsigned shift) {
  return static_cast<std::size_t>((v * 0x9E3779B97F4A7C15ull) >> shift);
}

// The 8 bytes of a needle to look for: among its first ones, those with the
// most distinct byte values, so that blank areas (runs of one value) seldom
// hit the anchor.
std::size_t anchor_of(const std::string& n) {
  std::size_t best = 0;
  int best_distinct = -1;
  for (std::size_t k = 0; k + ByteSearch::kAnchor <= n.size() && k < 64; ++k) {
    int distinct = 0;
    for (std::size_t i = 0; i < ByteSearch::kAnchor; ++i) {
      bool seen = false;
      for (std::size_t j = 0; j < i; ++j) seen = seen || n[k + j] == n[k + i];
      distinct += seen ? 0 : 1;
    }
    if (distinct > best_distinct) {
      best = k;
      best_distinct = distinct;
    }
    if (distinct == static_cast<int>(ByteSearch::kAnchor)) break;
  }
  return best;
}

}  // namespace

ByteSearch::ByteSearch(std::vector<std::string> needles) : needles_(std::move(needles)) {
  std::vector<std::size_t> long_ones;
  for (std::size_t i = 0; i < needles_.size(); ++i) {
    const std::string& n = needles_[i];
    if (n.empty()) continue;
    longest_ = std::max(longest_, n.size());
    (n.size() >= kLongNeedle ? long_ones : short_).push_back(i);
  }
  if (long_ones.size() <= kManyLong) {
    short_.insert(short_.end(), long_ones.begin(), long_ones.end());
    return;
  }
  unsigned bits = kFewestFilterBits;
  while (bits < kMostFilterBits && (std::size_t{1} << bits) < long_ones.size() * 64) ++bits;
  filter_shift_ = 64 - bits;
  long_filter_.assign((std::size_t{1} << bits) / 64, 0);
  for (std::size_t i : long_ones) {
    const std::size_t k = anchor_of(needles_[i]);
    const uint64_t v = load8(needles_[i].data() + k);
    long_.emplace(v, Anchor{i, k});
    const std::size_t bit = filter_bit(v, filter_shift_);
    long_filter_[bit / 64] |= uint64_t{1} << (bit % 64);
  }
}

void ByteSearch::scan(const char* data, std::size_t length, uint64_t base, std::size_t seam,
                      const MatchFn& on_match) const {
  // With a seam, only matches that start before it and end after it count:
  // the others lie wholly on one side and are found there.
  auto counts = [seam](std::size_t at, std::size_t size) { return seam == 0 || (at < seam && at + size > seam); };
  for (std::size_t i : short_) {
    const std::string& n = needles_[i];
    if (n.size() > length) continue;
    std::size_t from = seam >= n.size() ? seam + 1 - n.size() : 0;
    while (from + n.size() <= length) {
      const void* hit = ::memmem(data + from, length - from, n.data(), n.size());
      if (hit == nullptr) break;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      if (!counts(at, n.size())) break;
      on_match({base + at, i});
      from = at + 1;
    }
  }
  if (long_.empty() || length < kAnchor) return;
  const uint64_t* filter = long_filter_.data();
  const unsigned shift = filter_shift_;
  for (std::size_t p = 0; p + kAnchor <= length; ++p) {
    const uint64_t v = load8(data + p);
    const std::size_t bit = filter_bit(v, shift);
    if ((filter[bit / 64] >> (bit % 64) & 1) == 0) continue;
    auto [lo, hi] = long_.equal_range(v);
    for (auto it = lo; it != hi; ++it) {
      const Anchor& a = it->second;
      if (p < a.offset) continue;  // it would start in the bytes before
      const std::size_t at = p - a.offset;
      const std::string& n = needles_[a.needle];
      if (at + n.size() <= length && counts(at, n.size()) && std::memcmp(data + at, n.data(), n.size()) == 0)
        on_match({base + at, a.needle});
    }
  }
}

void ByteSearch::feed(const char* data, std::size_t length, const MatchFn& on_match) {
  if (longest_ == 0 || length == 0) {
    position_ += length;
    return;
  }
  // Matches that start in the bytes kept from before and end in these.
  if (!tail_.empty()) {
    std::string seam = tail_;
    seam.append(data, std::min(length, longest_ - 1));
    scan(seam.data(), seam.size(), position_ - tail_.size(), tail_.size(), on_match);
  }
  scan(data, length, position_, 0, on_match);
  position_ += length;
  const std::size_t keep = longest_ - 1;
  if (length >= keep) {
    tail_.assign(data + length - keep, keep);
  } else {
    tail_.append(data, length);
    if (tail_.size() > keep) tail_.erase(0, tail_.size() - keep);
  }
}

std::vector<ByteMatch> find_all(std::string_view data, const std::vector<std::string>& needles) {
  ByteSearch search(needles);
  std::vector<ByteMatch> out;
  search.feed(data.data(), data.size(), [&out](const ByteMatch& m) { out.push_back(m); });
  std::sort(out.begin(), out.end(),
            [](const ByteMatch& a, const ByteMatch& b) { return a.offset != b.offset ? a.offset < b.offset : a.needle < b.needle; });
  return out;
}

}  // namespace vp
