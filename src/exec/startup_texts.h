#pragma once
// Texts of silent's start-up that the window-based product never showed
// (command-line refusals, console notes). Section "SILENT" of the string
// table, so a language file can translate them; defaults carry the "*" mark.
#include <string>
#include <string_view>

namespace vp {

// Throws UnknownTextKey for a key this table does not hold.
std::string startup_text(std::string_view key);

}  // namespace vp
