// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the handling of locked items (items erased at the next log-on)
// that the dialog-based product did not have: console questions, log lines
// for renamed and scheduled items, the autostart entry.
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"

namespace vp {

// Throws UnknownTextKey for a key this table does not hold.
std::string locked_text(std::string_view key);

// Every key of this table with its default, for the language file's checks.
std::vector<KeyDefault> locked_text_keys();

}  // namespace vp
