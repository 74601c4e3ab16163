// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/language_file.h"

#include <stdexcept>

#include "common/lzhuf.h"

namespace vp {
namespace {

// Smallest entry: two lengths of four bytes, name and value empty.
constexpr std::size_t kMinEntrySize = 8;

// Reads little-endian integers and length-prefixed strings from the front of the content,
// shrinking the view as it goes. A failed u8 or u32 read consumes nothing.
class ContentReader {
 public:
  explicit ContentReader(std::string_view content) : rest_(content) {}
  bool u8(uint8_t& v) {
    if (rest_.empty()) return false;
    v = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return true;
  }
  bool u32(uint32_t& v) {
    if (rest_.size() < 4) return false;
    v = 0;
    // Byte i is shifted left by 8*i, so the first byte is the lowest. For example, the bytes 01 02
    // 00 00 give 0x0201, which is 513.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(rest_[i])) << (8 * i);
    rest_.remove_prefix(4);
    return true;
  }
  // A length-prefixed string. The length is checked before anything is
  // copied: over the limit or over what is left is an error of its own.
  LanguageFileError text(std::string& out) {
    uint32_t n = 0;
    if (!u32(n)) return LanguageFileError::truncated_table;
    if (n > kLanguageMaxLength || n > rest_.size()) return LanguageFileError::entry_too_long;
    out.assign(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return LanguageFileError::none;
  }
  std::size_t left() const { return rest_.size(); }

 private:
  std::string_view rest_;
};

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_text(std::string& out, const std::string& text) {
  // The check runs before the length or any text is appended, and the throw discards the whole
  // output being built, so no partial file is ever returned.
  if (text.size() > kLanguageMaxLength) throw std::length_error("language file: text longer than allowed");
  put_u32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// Requires each name to be strictly greater than the one before it by the names' operator<. A
// repeated name therefore counts as not ascending.
bool ascending(const std::vector<TValue>& entries) {
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (!(entries[i - 1].name < entries[i].name)) return false;
  }
  return true;
}

}  // namespace

LanguageFileError parse_language_content(std::string_view content, LanguageTable& out) {
  // Resetting out first, building into a separate table and moving it only at the end means every
  // early return leaves out empty.
  out = LanguageTable{};
  ContentReader in(content);
  uint8_t sorted = 0;
  uint32_t count = 0;
  if (!in.u8(sorted) || !in.u32(count)) return LanguageFileError::truncated_table;
  if (sorted > 1) return LanguageFileError::bad_sorted_flag;
  // Each entry needs at least 8 bytes, which bounds count by the bytes left. For example, 80 bytes
  // left allow at most 10 entries, so the reserve below never asks for more than the content could
  // fill.
  if (count > kLanguageMaxEntries || count > in.left() / kMinEntrySize) return LanguageFileError::too_many_entries;
  LanguageTable table;
  table.sorted = sorted == 1;
  table.entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    TValue v;
    if (LanguageFileError e = in.text(v.name); e != LanguageFileError::none) return e;
    if (LanguageFileError e = in.text(v.value); e != LanguageFileError::none) return e;
    table.entries.push_back(std::move(v));
  }
  out = std::move(table);
  return LanguageFileError::none;
}

std::string format_language_content(const LanguageTable& table) {
  if (table.entries.size() > kLanguageMaxEntries) throw std::length_error("language file: too many entries");
  std::string out;
  out.push_back(table.sorted ? 1 : 0);
  put_u32(out, static_cast<uint32_t>(table.entries.size()));
  for (const TValue& v : table.entries) {
    put_text(out, v.name);
    put_text(out, v.value);
  }
  // This is checked after the whole content is built, because its size depends on every text
  // length.
  if (out.size() > kLanguageMaxContent) throw std::length_error("language file: content larger than allowed");
  return out;
}

LanguageFileError read_language_binary(std::string_view file, LanguageTable& out) {
  out = LanguageTable{};
  std::string content;
  // The decompressor gets kLanguageMaxContent as its limit. Over-limit and impossible sizes both
  // map to size_too_large.
  switch (lzhuf_decompress(file, kLanguageMaxContent, content)) {
    case LzhufError::none: break;
    case LzhufError::no_header: return LanguageFileError::no_header;
    case LzhufError::over_limit:
    case LzhufError::size_impossible: return LanguageFileError::size_too_large;
    case LzhufError::truncated: return LanguageFileError::truncated_stream;
  }
  // A size of 0 is an empty file in the old sense: no table at all.
  if (content.empty()) return LanguageFileError::none;
  return parse_language_content(content, out);
}

std::string write_language_binary(const LanguageTable& table) {
  return lzhuf_compress(format_language_content(table));
}

LanguageFileError load_language_binary(std::string_view file, TValueList& table) {
  table.clear();
  LanguageTable loaded;
  const LanguageFileError e = read_language_binary(file, loaded);
  if (e != LanguageFileError::none) return e;
  // The flag claims sorted order that the names do not keep. The entries are handed over as
  // unsorted, and then set_sorted(true) is called on the list.
  if (loaded.sorted && !ascending(loaded.entries)) {
    table.assign(false, std::move(loaded.entries));
    table.set_sorted(true);
  } else {
    table.assign(loaded.sorted, std::move(loaded.entries));
  }
  return LanguageFileError::none;
}

LanguageTable language_table_of(const TValueList& table) { return LanguageTable{table.sorted(), table.values()}; }

}  // namespace vp
