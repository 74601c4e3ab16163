// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the descriptor dialogs, the standard area editor and the small
// dialogs that add targets and areas (section "SILENT": purgo and silent
// show the same windows). No window code here, so that the language checks
// can list the table without linking the windows.
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"

namespace vp::dialogs {

// Throws UnknownTextKey for a key this table does not hold.
std::string dialog_text(std::string_view key);
std::vector<KeyDefault> dialog_text_keys();

}  // namespace vp::dialogs
