// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/info2.h"

#include <algorithm>

namespace vp::helper {

namespace {

int32_t read_i32(std::string_view d, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

uint64_t read_u64(std::string_view d, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<size_t>(i)]);
  return v;
}

// FILETIME of 1970-01-01 and its unit.
constexpr uint64_t kEpochDelta = 116444736000000000ull;
constexpr uint64_t kTicksPerSecond = 10000000ull;
// The largest time Windows converts to a calendar date.
constexpr uint64_t kLastFiletime = 0x7FFFFFFFFFFFFFFFull;

}  // namespace

bool read_info2(std::string_view data, Info2File& out) {
  out = Info2File{};
  if (data.size() < kInfo2HeaderSize) return false;
  out.header = std::string(data.substr(0, kInfo2HeaderSize));
  out.version = read_i32(data, 0);
  out.record_size = read_i32(data, 12);
  if (out.version != 4 && out.version != 5) return false;
  if (out.record_size != 280 && out.record_size != 800) return false;
  const size_t size = static_cast<size_t>(out.record_size);
  for (size_t at = kInfo2HeaderSize; data.size() - at >= size; at += size) {
    Info2Record r;
    r.raw = std::string(data.substr(at, size));
    std::string_view field = std::string_view(r.raw).substr(0, kInfo2PathField);
    r.original_path = std::string(field.substr(0, std::min(field.size(), field.find('\0'))));
    r.number = read_i32(r.raw, 260);
    r.deleted = read_u64(r.raw, 268);
    out.records.push_back(std::move(r));
  }
  return true;
}

std::string write_info2(const Info2File& file) {
  std::string out = file.header;
  for (const auto& r : file.records) out += r.raw;
  return out;
}

std::optional<std::string> recycled_name(const Info2Record& record) {
  std::string_view path = record.original_path;
  size_t cut = path.find_last_of("\\/:");
  std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  size_t dot = last.rfind('.');
  std::string ext = dot == std::string_view::npos ? std::string() : std::string(last.substr(dot));
  std::string name = "De" + std::to_string(record.number) + ext;
  if (name.size() > 255 || name.find('\0') != std::string::npos || name == "." || name == "..") return std::nullopt;
  return name;
}

std::optional<int64_t> filetime_seconds(uint64_t filetime) {
  if (filetime > kLastFiletime) return std::nullopt;
  return static_cast<int64_t>(filetime / kTicksPerSecond) - static_cast<int64_t>(kEpochDelta / kTicksPerSecond);
}

std::optional<int64_t> whole_days_since(uint64_t filetime, int64_t now) {
  auto then = filetime_seconds(filetime);
  if (!then) return std::nullopt;
  return (now - *then) / 86400;
}

}  // namespace vp::helper
