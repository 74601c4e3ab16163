// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the Privacy Guard window (section "PrivacyGuard"). No window
// code here, so that the language checks can list the table without linking
// the windows.
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"

namespace vp::guard {

// Throws UnknownTextKey for a key this table does not hold.
std::string wizard_text(std::string_view key);
std::vector<KeyDefault> wizard_text_keys();

}  // namespace vp::guard
