// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/ads_settings.h"

namespace vp::helper {

namespace {

// A cursor over the settings string: each read first checks the bytes left after `at`, and on
// failure returns false without moving `at`, so the caller can stop at the first entry that does
// not fit.
struct Reader {
  std::string_view d;
  size_t at = 0;
  bool byte(uint8_t& v) {
    if (d.size() - at < 1) return false;
    v = static_cast<uint8_t>(d[at++]);
    return true;
  }
  bool i32(int32_t& v) {
    if (d.size() - at < 4) return false;
    uint32_t u = 0;
    // Little endian: the byte at `at + 3` is shifted in first and the byte at `at` ends lowest, so
    // the bytes 01 00 00 00 read as 1.
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(d[at + static_cast<size_t>(i)]);
    at += 4;
    v = static_cast<int32_t>(u);
    return true;
  }
  // A negative or oversized length is an entry that does not fit.
  bool bytes(int32_t n, std::string& out) {
    // The negative check comes before the cast, so -1 cannot become a huge size_t that would pass
    // the comparison.
    if (n < 0 || d.size() - at < static_cast<size_t>(n)) return false;
    out.assign(d.substr(at, static_cast<size_t>(n)));
    at += static_cast<size_t>(n);
    return true;
  }
};

// Writes the lowest byte first, the order `Reader::i32` expects; 258 becomes 02 01 00 00.
void put_i32(std::string& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

}  // namespace

void read_ads_settings(std::string_view data, AdsSettings& into) {
  into.entries.clear();
  if (data.empty()) return;
  Reader r{data};
  uint8_t keep = 0;
  r.byte(keep);
  into.keep = keep == 1;
  int32_t n = 0;
  // A missing, zero or negative count leaves the list empty, with the keep flag already read.
  if (!r.i32(n) || n <= 0) return;
  for (int32_t i = 0; i < n; ++i) {
    AdsEntry e;
    uint8_t checked = 0;
    int32_t path_len = 0, names_len = 0;
    // A truncated entry ends the reading: earlier entries stay, and the partial one is dropped.
    if (!r.byte(checked) || !r.i32(path_len) || !r.bytes(path_len, e.path) || !r.i32(e.stream_count) ||
        !r.i32(names_len) || !r.bytes(names_len, e.names))
      return;
    // Any byte other than 1 is read as unchecked.
    e.checked = checked == 1;
    into.entries.push_back(std::move(e));
  }
}

std::string write_ads_settings(const AdsSettings& s) {
  std::string out;
  out.push_back(s.keep ? '\x01' : '\x00');
  put_i32(out, static_cast<int32_t>(s.entries.size()));
  for (const auto& e : s.entries) {
    out.push_back(e.checked ? '\x01' : '\x00');
    put_i32(out, static_cast<int32_t>(e.path.size()));
    out += e.path;
    put_i32(out, e.stream_count);
    put_i32(out, static_cast<int32_t>(e.names.size()));
    out += e.names;
  }
  return out;
}

}  // namespace vp::helper
