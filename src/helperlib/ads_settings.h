// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stream finder's list and its settings string, byte for byte:
//   keep flag (1 byte), entry count n (int32 LE), n entries of
//   checked (1 byte), path length (int32), path, stream count (int32),
//   names length (int32), names (joined by ", ").
// The string may come from a script that got it from anywhere: every length
// is checked against the bytes left, and reading stops at the first entry
// that does not fit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vp::helper {

struct AdsEntry {
  bool checked = false;
  std::string path;
  int32_t stream_count = 0;
  std::string names;
};

struct AdsSettings {
  bool keep = false;
  std::vector<AdsEntry> entries;
};

// Empties the entries and reads what fits. An empty string leaves the keep
// flag as it was.
void read_ads_settings(std::string_view data, AdsSettings& into);
std::string write_ads_settings(const AdsSettings& settings);

}  // namespace vp::helper
