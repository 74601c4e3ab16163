#include "common/byte_search.h"

#include <algorithm>
#include <cstring>

namespace vp {

namespace {

// Needles this long or longer go to the rolling hash once there are more of
// them than memmem passes would be cheap for.
constexpr std::size_t kManyLong = 4;
constexpr uint64_t kBase = 1099511628211ull;
constexpr std::size_t kFilterBits = std::size_t{1} << 20;

uint64_t window_hash(const unsigned char* p, std::size_t n) {
  uint64_t h = 0;
  for (std::size_t i = 0; i < n; ++i) h = h * kBase + p[i];
  return h;
}

uint64_t power_of_base(std::size_t n) {
  uint64_t r = 1;
  for (std::size_t i = 0; i < n; ++i) r *= kBase;
  return r;
}

std::size_t filter_bit(uint64_t h) { return static_cast<std::size_t>((h ^ (h >> 29)) & (kFilterBits - 1)); }

}  // namespace

ByteSearch::ByteSearch(std::vector<std::string> needles) : needles_(std::move(needles)) {
  std::vector<std::size_t> long_ones;
  for (std::size_t i = 0; i < needles_.size(); ++i) {
    const std::string& n = needles_[i];
    if (n.empty()) continue;
    longest_ = std::max(longest_, n.size());
    (n.size() >= kWindow ? long_ones : short_).push_back(i);
  }
  if (long_ones.size() <= kManyLong) {
    short_.insert(short_.end(), long_ones.begin(), long_ones.end());
    return;
  }
  long_filter_.assign(kFilterBits / 64, 0);
  for (std::size_t i : long_ones) {
    uint64_t h = window_hash(reinterpret_cast<const unsigned char*>(needles_[i].data()), kWindow);
    long_.emplace(h, i);
    long_filter_[filter_bit(h) / 64] |= uint64_t{1} << (filter_bit(h) % 64);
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
  if (long_.empty() || length < kWindow) return;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const uint64_t top = power_of_base(kWindow - 1);
  uint64_t h = window_hash(p, kWindow);
  for (std::size_t at = 0;; ++at) {
    const std::size_t bit = filter_bit(h);
    if ((long_filter_[bit / 64] >> (bit % 64) & 1) != 0) {
      auto [lo, hi] = long_.equal_range(h);
      for (auto it = lo; it != hi; ++it) {
        const std::string& n = needles_[it->second];
        if (at + n.size() <= length && counts(at, n.size()) && std::memcmp(data + at, n.data(), n.size()) == 0)
          on_match({base + at, it->second});
      }
    }
    if (at + kWindow >= length || (seam != 0 && at + 1 >= seam)) break;
    h = (h - p[at] * top) * kBase + p[at + kWindow];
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
