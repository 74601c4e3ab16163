// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a language file in each of its shapes: an LZHUF
// stream, a whole binary language file, the decompressed table and the text
// form. None may crash or allocate without bound; what is accepted must
// write back and read again as the same table, and whatever is refused
// leaves the table empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/language_file.h"
#include "common/language_text.h"
#include "common/lzhuf.h"
#include "common/string_table.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool same(const std::vector<vp::TValue>& a, const std::vector<vp::TValue>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].value != b[i].value) return false;
  }
  return true;
}

void stream(std::string_view data) {
  std::string out;
  const vp::LzhufError e = vp::lzhuf_decompress(data, vp::kLanguageMaxContent, out);
  if (e != vp::LzhufError::none) {
    check(out.empty());
    return;
  }
  uint32_t declared = 0;
  for (int i = 0; i < 4; ++i) declared |= static_cast<uint32_t>(static_cast<uint8_t>(data[i])) << (8 * i);
  check(out.size() == declared);
  check(out.size() <= vp::lzhuf_max_output(data.size()));
  // Our coder's stream of the same bytes decodes to them and is stable.
  const std::string again = vp::lzhuf_compress(out);
  std::string back;
  check(vp::lzhuf_decompress(again, vp::kLanguageMaxContent, back) == vp::LzhufError::none);
  check(back == out);
  check(vp::lzhuf_compress(back) == again);
}

void binary_file(std::string_view data) {
  vp::TValueList table;
  table.add("SILENT.BEFORE", "x");
  vp::LanguageTable read;
  const vp::LanguageFileError e = vp::read_language_binary(data, read);
  check(vp::load_language_binary(data, table) == e);
  if (e != vp::LanguageFileError::none) {
    check(table.size() == 0 && read.entries.empty());
    return;
  }
  const std::string file = vp::write_language_binary(read);
  vp::LanguageTable back;
  check(vp::read_language_binary(file, back) == vp::LanguageFileError::none);
  check(back.sorted == read.sorted && same(back.entries, read.entries));
  // Whatever order the file claimed, every name loaded can be found (names
  // are looked up upper-cased, so one stored in lower case never is).
  for (const vp::TValue& v : table.values()) {
    if (v.name == vp::upper_ascii(v.name)) check(table.find(v.name, nullptr));
  }
}

void content(std::string_view data) {
  vp::LanguageTable t;
  if (vp::parse_language_content(data, t) != vp::LanguageFileError::none) {
    check(t.entries.empty());
    return;
  }
  // The writer gives the very bytes read (anything after the last entry is
  // not part of the table).
  const std::string written = vp::format_language_content(t);
  check(written.size() <= data.size() && data.substr(0, written.size()) == written);
}

void text_form(std::string_view data) {
  vp::TValueList table;
  vp::TextFormReport report;
  const bool ok = vp::load_language_text(data, table, &report);
  check(ok == (report.duplicates.empty() && report.unterminated.empty() && !report.over_limits));
  if (report.over_limits) check(table.size() == 0);
  const std::string text = vp::write_language_text(table.values());
  vp::TValueList back;
  check(vp::load_language_text(text, back));
  check(same(back.values(), table.values()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  stream(bytes);
  binary_file(bytes);
  content(bytes);
  text_form(bytes);
  return 0;
}
