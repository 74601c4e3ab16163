#pragma once
// Texts of the wipe engine that the Windows product never needed: what a
// mount point, a swapped path, a file left at zero bytes or a copy-on-write
// volume mean for the item at hand. They live in the string table's section
// "SILENT" like every other text, so a language file can translate them; the
// defaults carry the "*" mark of untranslated texts.
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"

namespace vp {

// Throws UnknownTextKey for a key this table does not hold.
std::string wipe_text(std::string_view key);

// The reason line of an item that was not erased: the error kind's text, two
// blanks, "-", two blanks and the system's message for `err`.
std::string wipe_reason(int32_t kind, int err);

// Every key of this table with its built-in text (for the language file's
// source check).
std::vector<KeyDefault> wipe_text_keys();

}  // namespace vp
