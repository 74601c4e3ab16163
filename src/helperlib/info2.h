// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The index file "info2" of a Windows Recycle Bin folder (FAT and NTFS
// volumes mounted here still carry them), read and written byte for byte,
// and the pick of the entries older than a number of days.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp::helper {

inline constexpr size_t kInfo2HeaderSize = 20;
inline constexpr size_t kInfo2PathField = 260;

struct Info2Record {
  std::string raw;            // the whole record, copied unchanged when kept
  std::string original_path;  // up to the first zero byte of the 260-byte field
  int32_t number = 0;
  uint64_t deleted = 0;  // FILETIME: 100 ns units since 1601
};

struct Info2File {
  std::string header;  // 20 bytes as read
  int32_t version = 0;
  int32_t record_size = 0;
  std::vector<Info2Record> records;  // whole records only; a partial tail is dropped
};

// False when the header is short, the version is not 4 or 5 or the record
// size not 280 or 800.
bool read_info2(std::string_view data, Info2File& out);
// Header and records back to bytes.
std::string write_info2(const Info2File& file);

// The recycled item's name "De" + number + extension. The extension comes
// from the last component of the original path only (Windows separators),
// so a crafted path cannot lead out of the bin folder; nothing when the
// name could not be a single component.
std::optional<std::string> recycled_name(const Info2Record& record);

// Whole days (fraction cut off) from a FILETIME to `now` (seconds, the same
// clock); nothing when the FILETIME is not a calendar time.
std::optional<int64_t> whole_days_since(uint64_t filetime, int64_t now);

// Seconds since 1970 of a FILETIME; nothing when out of range.
std::optional<int64_t> filetime_seconds(uint64_t filetime);

}  // namespace vp::helper
