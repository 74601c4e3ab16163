// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The compiled key tables: every key a program may look up, in table order,
// with its English default.
#include <span>
#include <string_view>

namespace vp {

struct KeyDefault {
  std::string_view key;
  std::string_view text;
};

std::span<const KeyDefault> silent_keys();   // section "SILENT", 242 named keys
// Section "SILENT", keys added after the named table.
std::span<const KeyDefault> extra_silent_keys();
// Section "SILENT", what start-up says when the language file is not used.
std::span<const KeyDefault> language_keys();
std::span<const KeyDefault> general_keys();  // section "General", 24 keys

// Defaults of "_ERRORS_" + n (n = -1..45) and "E_ERRORS_" + n (n = -1..16);
// index 0 holds n = -1.
inline constexpr int kInterpErrorFirst = -1;
inline constexpr int kInterpErrorLast = 45;
inline constexpr int kWipeErrorFirst = -1;
inline constexpr int kWipeErrorLast = 16;
std::span<const std::string_view> interp_error_defaults();
std::span<const std::string_view> wipe_error_defaults();

}  // namespace vp
