// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/normalize.h"

#include <algorithm>
#include <limits>

namespace vp {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Upper-cases outside quotes, turns each run of blanks into one space, drops blanks at both ends
// and cuts at a ';' outside a string. Quoted bytes stay as they are. Example: `  set  x = "a;b" ;
// c` becomes `SET X = "a;b"`.
void normalize_into(std::string_view line, std::string& out) {
  // The result is never longer than the line: write it in place, then cut.
  out.resize(line.size());
  char* o = out.data();
  size_t n = 0;
  bool in_string = false;
  bool last_blank = true;  // drops the blanks in front
  for (char c : line) {
    // A doubled quote toggles twice and so stays inside the string. Clearing last_blank keeps the
    // single blank after a closing quote.
    if (c == '"') {
      in_string = !in_string;
      last_blank = false;
      o[n++] = c;
    } else if (in_string) {
      o[n++] = c;
    } else if (c == ';') {
      break;
    } else if (is_blank(c)) {
      if (!last_blank) {
        o[n++] = ' ';
        last_blank = true;
      }
    } else {
      o[n++] = upper_char(c);
      last_blank = false;
    }
  }
  // Blanks at the end: the one a run outside quotes left, or those an
  // unterminated string ends with.
  while (n > 0 && is_blank(o[n - 1])) --n;
  out.resize(n);
}

std::string normalize(std::string_view line) {
  std::string out;
  normalize_into(line, out);
  return out;
}

// Only spaces and tabs are removed; an all-blank input gives an empty string.
std::string trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_char(c);
  return out;
}

bool is_identifier(std::string_view s) {
  for (char c : s) {
    if (is_blank(c) || c == '"') return false;
  }
  return true;
}

// Takes the characters before the first quote, comma, '=' or blank, and removes them from `s`.
// Example: "X=1" returns "X" and leaves "=1"; a leading delimiter gives an empty id.
std::string read_identifier(std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"' || c == ',' || c == '=' || is_blank(c)) break;
    ++i;
  }
  std::string id = s.substr(0, i);
  s.erase(0, i);
  return id;
}

// Reads a quoted string at the start of `s`, where a doubled quote stands for one quote, and
// consumes it through the closing quote. Example: `"a""b",x` gives `a"b` and leaves `,x`. If the
// string is not closed, `s` and `value` are left unchanged and the result is false.
bool read_string(std::string& s, std::string& value) {
  if (s.empty() || s[0] != '"') return false;
  std::string v;
  size_t i = 1;
  while (i < s.size()) {
    if (s[i] == '"') {
      if (i + 1 < s.size() && s[i + 1] == '"') {
        v.push_back('"');
        i += 2;
        continue;
      }
      value = std::move(v);
      s.erase(0, i + 1);
      return true;
    }
    v.push_back(s[i]);
    ++i;
  }
  return false;
}

// Removes the first occurrence wherever it lies, with a case-sensitive match.
void strip_keyword(std::string& s, std::string_view keyword) {
  size_t pos = s.find(keyword);
  if (pos != std::string::npos) s.erase(pos, keyword.size());
}

// Case is folded for ASCII letters only. If one string is a prefix of the other, the shorter one
// sorts first.
int compare_ci(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(upper_char(a[i]));
    auto y = static_cast<unsigned char>(upper_char(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Only the prefix is compared; the character after the keyword is not examined.
bool starts_with_keyword(std::string_view line, std::string_view keyword) {
  return line.substr(0, keyword.size()) == keyword;
}

// Takes an optional sign and then decimal digits only. Accumulating in 64 bits with a cap of
// INT32_MAX+1 avoids overflow and lets "-2147483648" pass, while "2147483648" fails the final
// range check.
bool parse_int(std::string_view s, int32_t& out) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  if (neg) v = -v;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) {
    return false;
  }
  out = static_cast<int32_t>(v);
  return true;
}

namespace {

// CR and LF are written as \r and \n so that the message stays on one line.
std::string describe_refusal(ScriptTextError::Kind kind, std::string_view text) {
  // Developers and logs see this; the dialogs that catch it show their own
  // string-table text with text() inserted.
  std::string what = kind == ScriptTextError::kLineBreak
                         ? "text holds a line break and cannot be written as one script line: "
                         : "path holds two consecutive backslashes (read as a variable reference): ";
  for (char c : text) {
    if (c == '\r') {
      what += "\\r";
    } else if (c == '\n') {
      what += "\\n";
    } else {
      what.push_back(c);
    }
  }
  return what;
}

}  // namespace

ScriptTextError::ScriptTextError(Kind kind, std::string_view text)
    : std::runtime_error(describe_refusal(kind, text)), kind_(kind), text_(text) {}

// Doubles each quote. A line break cannot be written inside one script line, so it throws instead.
std::string escape_quotes(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  for (char c : s) {
    if (c == '\r' || c == '\n') throw ScriptTextError(ScriptTextError::kLineBreak, s);
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out;
}

std::string quote_string(std::string_view s) {
  std::string out = escape_quotes(s);
  out.insert(out.begin(), '"');
  out.push_back('"');
  return out;
}

// Refuses a path containing two consecutive backslashes; any other path is quoted as a plain
// string.
std::string quote_user_path(std::string_view path) {
  if (path.find("\\\\") != std::string_view::npos) {
    throw ScriptTextError(ScriptTextError::kDoubleBackslash, path);
  }
  return quote_string(path);
}

}  // namespace vp
