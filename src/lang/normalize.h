// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lexical helpers of the definition language. All strings are byte strings;
// only ASCII letters change case.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vp {

// One statement line as the rest of the language sees it: ";" outside quotes
// starts a comment, blank runs outside quotes become one blank, everything
// outside quotes is upper-cased, blanks at both ends are dropped. Text inside
// a string constant (and after an unterminated quote) is kept as written.
std::string normalize(std::string_view line);
// The same into `out` (replacing its contents), so that a reader can reuse
// one buffer for every line.
void normalize_into(std::string_view line, std::string& out);

// Removes TAB and space at both ends.
std::string trim(std::string_view s);

// Upper-cases ASCII a..z.
std::string upper(std::string_view s);

// No TAB, space or double quote (an empty string passes; callers check).
bool is_identifier(std::string_view s);

// Takes the characters before the first '"', ',', '=', TAB or space off the
// front of `s` and returns them.
std::string read_identifier(std::string& s);

// Reads a string constant ("" stands for one quote) off the front of `s`.
// False when `s` does not start with a quote or the constant is not closed;
// `s` is then left as it was.
bool read_string(std::string& s, std::string& value);

// Deletes the first occurrence of `keyword` from `s`.
void strip_keyword(std::string& s, std::string_view keyword);

// Byte-wise comparison after upper(): -1, 0 or 1.
int compare_ci(std::string_view a, std::string_view b);

// True when `line` starts with `keyword` (a prefix match, so a keyword shown
// with a trailing blank needs that blank).
bool starts_with_keyword(std::string_view line, std::string_view keyword);

// Decimal integer with an optional sign, the whole text; false when it is not
// one or does not fit 32 bits.
bool parse_int(std::string_view s, int32_t& out);

// ---- Writing string constants ----------------------------------------------

// Raised when a text cannot be written as a string constant of one line.
class ScriptTextError : public std::runtime_error {
 public:
  enum Kind { kLineBreak, kDoubleBackslash };
  ScriptTextError(Kind kind, std::string_view text);
  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  std::string text_;
};

// Doubles every double quote. A CR or LF would end the line and let the rest
// of the text be read as statements of its own, so it is refused with
// ScriptTextError(kLineBreak).
std::string escape_quotes(std::string_view s);

// '"' + escape_quotes(s) + '"'.
std::string quote_string(std::string_view s);

// A path or mask typed by the user, as a string constant. Two consecutive
// backslashes would be taken as a variable reference when the target runs,
// so such a path is refused with ScriptTextError(kDoubleBackslash); line
// breaks as for escape_quotes.
std::string quote_user_path(std::string_view path);

}  // namespace vp
