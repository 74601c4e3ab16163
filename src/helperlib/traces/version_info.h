// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version resource of a Windows program file (PE, 32 and 64 bit), as
// found on mounted Windows volumes and in Wine prefixes: the fixed part and
// the strings of the first language.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp::helper {

struct VersionInfo {
  uint32_t file_ms = 0, file_ls = 0, product_ms = 0, product_ls = 0;
  uint32_t os = 0, file_type = 0;
  bool has_strings = false;
  std::vector<std::pair<std::string, std::string>> strings;  // key -> value, UTF-8
};

// Nothing when the bytes are not a PE file with a version resource; every
// offset and length is checked against the bytes.
std::optional<VersionInfo> read_version_info(std::string_view file);

// The result list: "Name value" items each ended by a zero byte.
std::string version_info_list(const VersionInfo& v);

}  // namespace vp::helper
