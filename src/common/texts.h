// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every text the programs show or log is fetched here by section and key. The
// compiled key tables hold the English default of every key; a language file
// loaded into the string table overrides them.
//
// Asking for a key that the compiled tables do not hold is a programming
// error (a typo would otherwise show an empty text to the user), so it throws
// UnknownTextKey instead of answering "".
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/key_tables.h"

namespace vp {

class UnknownTextKey : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Section "SILENT" (silent, purgo, purgodll). Defaults begin with "*".
std::string silent_text(std::string_view key);

// Section "General" (all programs). Defaults begin with "**".
std::string general_text(std::string_view key);

// "_ERRORS_" + n, n = -1..45: texts of the definition-language interpreter's
// result codes.
std::string interp_error_text(int n);

// "E_ERRORS_" + n, n = -1..16: texts of the wipe engine's error kinds.
std::string wipe_error_text(int n);

// The compiled default of a SILENT / General key, without consulting the
// loaded table; throws UnknownTextKey like the getters above.
std::string_view silent_default(std::string_view key);
std::string_view general_default(std::string_view key);

// The text of `key` from a compiled table of `section`: the loaded
// language's, else the table's default; throws UnknownTextKey for a key the
// table does not hold. Every table of texts of its own goes through here.
std::string table_text(std::span<const KeyDefault> table, std::string_view section, std::string_view key);

}  // namespace vp
