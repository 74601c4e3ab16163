// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text form of a language file, as translators write it:
//
//   {SILENT}
//   [ERASE_LOGOK][Erased OK]
//   [CONFIRMATION_FILECONFIRM][Are you sure you want to erase
//   the following file?]
//
// "{" starts a section name that runs to "}"; "[" starts a key that runs to
// "]", and the next "[" starts its value. Inside a value "]]" stands for "]"
// and a single "]" ends it; values may span lines. Anything else between
// entries is skipped, so notes may stand between them as long as they hold
// no brackets or braces. A key before any section is named "." + key.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/string_table.h"

namespace vp {

struct TextFormReport {
  // Full names (upper case) refused because the table already held them;
  // the first value stays.
  std::vector<std::string> duplicates;
  // Key of a value still open at the end of the text; it is not added.
  std::string unterminated;
  // More than kLanguageMaxEntries entries or a name or value longer than
  // kLanguageMaxLength: nothing of the text was added.
  bool over_limits = false;
};

// LoadText: adds the entries of `text` to `table` without clearing it.
// False when a duplicate was refused, a value was left open, or the text
// broke the limits.
bool load_language_text(std::string_view text, TValueList& table, TextFormReport* report = nullptr);

// Writes entries in the text form, one section block per run of names with
// the same section (the part before the first "." that leaves no "}" in the
// section and no "]" in the key), "]" doubled in values, lines ended by
// CR LF. Throws std::invalid_argument for a name that the text form cannot
// hold: no such "." at all.
std::string write_language_text(const std::vector<TValue>& entries);

}  // namespace vp
