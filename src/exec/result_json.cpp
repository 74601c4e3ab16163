// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/result_json.h"

#include <cstdio>

namespace vp {
namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when there is none.
std::size_t utf8_length(const std::string& s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((at(i + k) & 0xc0) != 0x80) return 0;
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (n == 2 && c < 0xc2) return 0;
  if (n == 3 && ((c == 0xe0 && at(i + 1) < 0xa0) || (c == 0xed && at(i + 1) >= 0xa0))) return 0;
  if (n == 4 && ((c == 0xf0 && at(i + 1) < 0x90) || c > 0xf4 || (c == 0xf4 && at(i + 1) >= 0x90))) return 0;
  return n;
}

// A file name need not be UTF-8; JSON must be. A byte that is not part of
// valid UTF-8 becomes U+FFFD, so the document always parses.
void add_string(std::string& out, const std::string& s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = utf8_length(s, i);
    if (n == 0) {
      out += "\xef\xbf\xbd";
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(s, i, n);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
    i += n;
  }
  out += '"';
}

void add_field(std::string& out, const char* key) {
  if (out.back() != '{') out += ',';
  out += "\n  \"";
  out += key;
  out += "\": ";
}

}  // namespace

std::string run_result_json(const RunResultFacts& facts) {
  static const RunOutcome none;
  const RunOutcome& o = facts.outcome != nullptr ? *facts.outcome : none;
  std::string out = "{";
  add_field(out, "program");
  out += "\"silent\"";
  add_field(out, "exit_code");
  out += std::to_string(facts.exit_code);
  add_field(out, "completed");
  out += facts.exit_code == 0 ? "true" : "false";
  add_field(out, "stopped");
  out += o.aborted ? "true" : "false";
  add_field(out, "items_erased");
  out += std::to_string(o.items_erased);
  add_field(out, "items_not_erased_count");
  out += std::to_string(o.items_failed);
  add_field(out, "bytes_written");
  out += std::to_string(o.bytes_erased);
  add_field(out, "methods");
  out += '[';
  for (std::size_t i = 0; i < o.methods.size(); ++i) {
    if (i > 0) out += ", ";
    add_string(out, o.methods[i]);
  }
  out += ']';
  add_field(out, "not_erased");
  out += '[';
  for (std::size_t i = 0; i < o.not_erased.size(); ++i) {
    out += i > 0 ? ",\n    {\"path\": " : "\n    {\"path\": ";
    add_string(out, o.not_erased[i].path);
    out += ", \"reason\": ";
    add_string(out, o.not_erased[i].why);
    out += '}';
  }
  out += o.not_erased.empty() ? "]" : "\n  ]";
  // Warnings are stable words, not texts of the language file: scripts match them.
  add_field(out, "warnings");
  out += '[';
  bool first = true;
  const auto warn = [&](bool on, const char* word) {
    if (!on) return;
    out += first ? "\"" : ", \"";
    out += word;
    out += '"';
    first = false;
  };
  warn(o.data_may_remain, "copies_may_remain");
  warn(o.storage_keeps_copies, "storage_keeps_copies");
  warn(o.method_missing, "method_missing");
  warn(o.log_not_written, "log_not_written");
  warn(o.records_not_written, "records_not_written");
  warn(facts.leftovers_left, "leftovers_left");
  warn(o.script_error, "script_error");
  warn(o.method_error, "method_file_error");
  out += ']';
  out += "\n}\n";
  return out;
}

}  // namespace vp
