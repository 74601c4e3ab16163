// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The binary form of language.lng: one LZHUF stream whose content is
//   sorted (1 byte: 1 sorted by name, 0 not), count (32-bit LE),
//   count x { name length (32-bit LE), name, value length (32-bit LE), value }.
// Names are stored as they are looked up (section "." key, upper case).
//
// The file comes from outside the program: every count and length is
// checked against the limits below and against the bytes that are really
// left before anything is allocated or copied, and a file that breaks any
// rule leaves the table empty, never half filled.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/string_table.h"

namespace vp {

inline constexpr uint32_t kLanguageMaxEntries = 100'000;
inline constexpr uint32_t kLanguageMaxLength = 10'000'000;
// Largest content a language file may announce. A complete translation is
// some tens of kilobytes; the cap keeps a lying size header from asking for
// gigabytes.
inline constexpr std::size_t kLanguageMaxContent = 64u << 20;
// Largest file read from disk (compressed data never needs more than the
// content it holds, plus its small overhead).
inline constexpr std::size_t kLanguageMaxFile = kLanguageMaxContent + 4096;

enum class LanguageFileError {
  none,
  no_header,        // too short to hold the size of its content
  size_too_large,   // the announced size passes kLanguageMaxContent or what the data can hold
  truncated_stream, // the compressed data ends before the announced size
  bad_sorted_flag,  // the first content byte is neither 0 nor 1
  truncated_table,  // the content ends inside the count or an entry
  too_many_entries, // count over kLanguageMaxEntries, or more than the content can hold
  entry_too_long,   // a length over kLanguageMaxLength or over the bytes left
};

// The content of a language file, in file order.
struct LanguageTable {
  bool sorted = true;
  std::vector<TValue> entries;
};

// Decompressed content <-> table.
LanguageFileError parse_language_content(std::string_view content, LanguageTable& out);
std::string format_language_content(const LanguageTable& table);

// Whole file <-> table. The writer throws std::length_error for a table
// that breaks the limits (the reader would refuse its file).
LanguageFileError read_language_binary(std::string_view file, LanguageTable& out);
std::string write_language_binary(const LanguageTable& table);

// LoadBinary: the table is cleared, then filled from the file. A file whose
// sorted flag is set but whose names are not in ascending byte order is
// sorted here (of repeated names the last stays, as in an unsorted file), so
// that the binary search finds every name. On any error the table stays
// empty.
LanguageFileError load_language_binary(std::string_view file, TValueList& table);

// The table's entries as a sorted language table (names as stored).
LanguageTable language_table_of(const TValueList& table);

}  // namespace vp
