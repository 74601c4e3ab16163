// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writer of ".met" method files in the method editor's layout, and the
// reader of the editor's header comments.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "wipe/method.h"

namespace vp {

// The information lines of the header. Security: "LOW", "NORMAL", "HIGH"
// or "Unknown"; the other three "YES", "NO" or "Unknown".
struct MethodHeader {
  std::string security = "Unknown";
  std::string softrecover = "Unknown";
  std::string hardrecover = "Unknown";
  std::string compressed = "Unknown";
};

// The file text, every line ended by CR LF. `no_description_text` is the
// editor's localized "No description is available", written when the
// method has no description line at all.
std::string format_method_file(const method& m, const MethodHeader& header, std::string_view no_description_text);

// Writes the file (replacing it when it exists) through a temporary file
// in the same folder, so a failed write never leaves a half method that
// would keep every program from starting.
std::error_code save_method_file(const std::filesystem::path& path, const method& m, const MethodHeader& header,
                                 std::string_view no_description_text);

// Reads the "# SECURITY=" ... "# COMPRESSED=" comment lines of a method
// file's text; missing or unknown values stay "Unknown".
MethodHeader parse_method_header(std::string_view text);

}  // namespace vp
