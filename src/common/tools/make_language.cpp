// SPDX-License-Identifier: GPL-3.0-or-later
// make_language: builds language.lng from its text source, and back.
//
//   make_language SOURCE.txt OUTPUT.lng     text form -> binary form
//   make_language --text INPUT.lng OUTPUT   binary form -> text form
//
// The text source is kept with plain line ends; line breaks inside texts
// are written as CR LF, as the program's own texts hold them. A source with
// a repeated key, a text left open or a text over the limits is refused, and
// every file written is read back and compared before it replaces the old
// one, so a build never ships a language file the programs would refuse.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "common/language_file.h"
#include "common/language_text.h"
#include "common/lzhuf.h"
#include "common/string_table.h"
#include "platform/append_file.h"
#include "platform/durable_file.h"

namespace {

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Through the durable writer: a failed or interrupted build leaves the old
// file, never half a new one, and no temporary file beside it.
bool write_file(const std::string& path, const std::string& bytes) {
  const int err = vp::replace_file_durably(path, bytes);
  if (err != 0) std::fprintf(stderr, "make_language: %s: %s\n", path.c_str(), vp::system_message(err).c_str());
  return err == 0;
}

std::string crlf_line_breaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "make_language: %s\n", what.c_str());
  return 1;
}

int text_to_binary(const std::string& source, const std::string& target) {
  std::string text;
  if (!read_file(source, text)) return fail("cannot read " + source);
  vp::TValueList table;
  vp::TextFormReport report;
  if (!vp::load_language_text(text, table, &report)) {
    if (report.over_limits) return fail(source + ": more entries or longer texts than a language file may hold");
    for (const std::string& name : report.duplicates) std::fprintf(stderr, "make_language: %s: %s given twice\n", source.c_str(), name.c_str());
    if (!report.unterminated.empty())
      std::fprintf(stderr, "make_language: %s: the text of [%s] is not closed with ]\n", source.c_str(),
                   report.unterminated.c_str());
    return 1;
  }
  vp::LanguageTable lang = vp::language_table_of(table);
  for (vp::TValue& v : lang.entries) v.value = crlf_line_breaks(v.value);

  const std::string bytes = vp::write_language_binary(lang);
  vp::LanguageTable back;
  if (vp::read_language_binary(bytes, back) != vp::LanguageFileError::none || back.sorted != lang.sorted ||
      back.entries.size() != lang.entries.size())
    return fail("the written file does not read back");
  for (std::size_t i = 0; i < back.entries.size(); ++i) {
    if (back.entries[i].name != lang.entries[i].name || back.entries[i].value != lang.entries[i].value)
      return fail("the written file reads back differently at " + lang.entries[i].name);
  }
  std::string content;
  if (vp::lzhuf_decompress(bytes, vp::kLanguageMaxContent, content) != vp::LzhufError::none ||
      vp::lzhuf_compress(content) != bytes)
    return fail("the compressed data does not compress back to the same bytes");
  if (!write_file(target, bytes)) return fail("cannot write " + target);
  return 0;
}

int binary_to_text(const std::string& source, const std::string& target) {
  std::string bytes;
  if (!read_file(source, bytes)) return fail("cannot read " + source);
  vp::TValueList table;
  if (vp::load_language_binary(bytes, table) != vp::LanguageFileError::none)
    return fail(source + " is not a language file the programs would load");
  if (!write_file(target, vp::write_language_text(table.values()))) return fail("cannot write " + target);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "--text") return binary_to_text(argv[2], argv[3]);
    if (argc == 3) return text_to_binary(argv[1], argv[2]);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  std::fprintf(stderr, "usage: make_language SOURCE.txt OUTPUT.lng\n       make_language --text INPUT.lng OUTPUT.txt\n");
  return 2;
}
