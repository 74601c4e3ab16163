// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the helper library: section "PURGODLL" of its own string table,
// each with a compiled default marked "*" as untranslated.
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"

namespace vp::helper {

inline constexpr std::string_view kHelperSection = "PURGODLL";

// Throws UnknownTextKey for a key this table does not hold.
std::string helper_text(std::string_view key);

// Every key of the section with its default, for the language file's checks.
std::vector<KeyDefault> helper_text_keys();

// Loads the shipped language file into the library's own string table, once;
// without one the compiled defaults stay.
void load_helper_language();

}  // namespace vp::helper
