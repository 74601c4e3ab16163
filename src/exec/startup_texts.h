// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of silent's start-up that the window-based product never showed
// (command-line refusals, console notes). Section "SILENT" of the string
// table, so a language file can translate them; defaults carry the "*" mark.
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"

namespace vp {

// Throws UnknownTextKey for a key this table does not hold.
std::string startup_text(std::string_view key);

// The text `silent --help` prints: usage, switches, exit codes.
std::string help_text();

// Every key of this table with its default, for the language file's checks.
std::vector<KeyDefault> startup_text_keys();

}  // namespace vp
