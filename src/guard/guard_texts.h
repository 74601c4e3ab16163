// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the Privacy Guard's catalog that reach the user without a window
// (the command-line Privacy Guard prints them).
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"

namespace vp::guard {

inline constexpr std::string_view kGuardSection = "PrivacyGuard";

// Throws UnknownTextKey for a key this table does not hold.
std::string guard_text(std::string_view key);

// Every key of this table with its default, for the language file's checks.
std::vector<KeyDefault> guard_text_keys();

}  // namespace vp::guard
