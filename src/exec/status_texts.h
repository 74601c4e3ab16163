// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the status channel and of the controller tool: the log line of an
// abort by a controller, what silent says about control messages it
// refuses, and the tool's own output.
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"

namespace vp {

// Throws UnknownTextKey for a key this table does not hold.
std::string status_text(std::string_view key);

// Every key of this table with its default, for the language file's checks.
std::vector<KeyDefault> status_text_keys();

}  // namespace vp
