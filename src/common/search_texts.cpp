// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/search_texts.h"

#include <iterator>

#include "common/string_table.h"
#include "common/texts.h"

namespace vp {

namespace {

using SearchKey = KeyDefault;

// Each entry pairs a key with its built-in English text, whose leading "*" marks it untranslated.
// table_text scans the entries in order and compares keys exactly, so of two entries with one key
// only the first is ever used. Texts ending in ": " or "offset " are prefixes that the caller
// completes with a path, option or number.
constexpr SearchKey kSearchKeys[] = {
    {"SEARCH_USAGE",
     "*Usage: purgo-search -s TEXT -f FILE -b BLOCK-BYTES DEVICE-PARTITION-OR-IMAGE  (-s and -f repeatable, at "
     "least one of them; -b optional, 4096 by default; exit code 0: nothing found, 1: found, 2: error; --help, --version)"},
    {"SEARCH_BADARG", "*Unknown option, or an option without its value: "},
    {"SEARCH_NONEEDLE", "*Nothing to search for: give at least one -s TEXT or -f FILE"},
    {"SEARCH_NOTARGET", "*Give exactly one device, partition or image file to search"},
    {"SEARCH_BADBLOCK", "*The block size must be a number of bytes from 16 to 1048576: "},
    {"SEARCH_CANNOTREADNEEDLE", "*Cannot read the file to search for: "},
    {"SEARCH_EMPTYNEEDLE", "*Nothing to search for in an empty text or file: "},
    {"SEARCH_CANNOTOPEN", "*Cannot open for reading (run as root for a device): "},
    {"SEARCH_READERROR", "*Reading failed, the search is not complete; at offset "},
    {"SEARCH_CACHED", "*Direct reads refused here; reading with the page cache dropped instead: "},
    {"SEARCH_FOUNDAT", "*Found at offset "},
    {"SEARCH_TEXTNEEDLE", "*text "},
    {"SEARCH_WHOLEFILE", "*whole content of "},
    {"SEARCH_BLOCKOF", "*block of "},
    {"SEARCH_BLOCKAT", "*, from its offset "},
    {"SEARCH_SKIPPEDBLOCKS",
     "*Blocks of a file that repeat one byte value are not searched (they match any blank area); blocks left out: "},
    {"SEARCH_NOTHING", "*Nothing found; bytes searched: "},
    {"SEARCH_MATCHES", "*Matches found: "},
};

}  // namespace

// Looked up in section "SILENT", so a language file overrides a key such as SEARCH_USAGE through
// the name "SILENT.SEARCH_USAGE". A key missing from kSearchKeys throws UnknownTextKey before the
// loaded table is asked.
std::string search_text(std::string_view key) { return table_text(kSearchKeys, "SILENT", key); }

// Copies the whole array, in declaration order, into a new vector.
std::vector<KeyDefault> search_text_keys() { return {std::begin(kSearchKeys), std::end(kSearchKeys)}; }

}  // namespace vp
