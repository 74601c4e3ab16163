// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of silent's console and run controller that the dialog-based product
// never needed (terminal prompts, honest-status lines). They live in the
// string table's section "SILENT" like every other text, so a language file
// can translate them; the defaults carry the "*" mark of untranslated texts.
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"

namespace vp {

// Throws UnknownTextKey for a key this table does not hold.
std::string run_text(std::string_view key);

// Strips the "&" accelerator mark and returns the marked letter (upper case),
// or the first letter when none is marked: "No &to All" -> "No to All", 'T'.
std::string strip_accelerator(std::string_view caption, char* letter);

// Every key of this table with its default, for the language file's checks.
std::vector<KeyDefault> run_text_keys();

}  // namespace vp
