// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of purgo-search, the check users run after an erase: in the string
// table's section "SILENT" like every other text, so a language file can
// translate them; the defaults carry the "*" mark of untranslated texts.
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"

namespace vp {

// Throws UnknownTextKey for a key this table does not hold.
std::string search_text(std::string_view key);

// Every key of this table with its built-in text (for the language file's
// source check).
std::vector<KeyDefault> search_text_keys();

}  // namespace vp
