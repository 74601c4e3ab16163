// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one file-mask matcher of the system. Two uses, two rules:
//
// - Name masks select entries of one folder (FILES and SUBFILES targets):
//   "*" and "?" on the entry's name, ASCII letters compared without regard
//   to case, the folder searches' conventions kept: "*.*" and "*" match
//   every name (dot or not), a mask ending in ".*" also matches the name
//   without any extension, a mask ending in "." matches names without a dot.
//   Names are never matched through short aliases.
//
// - Path masks (EXCLUDE) are matched against a file's whole path: "*" spans
//   any bytes including "/", "?" is one byte, "[abc]", "[a-z]" and "[!a-z]"
//   are sets; ASCII letters compare without regard to case. A mask that does
//   not parse is an error the caller must report: skipping it would erase the
//   files it was written to protect.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

bool match_name_mask(std::string_view mask, std::string_view name);

class PathMask {
 public:
  // Empty optional when `text` is not a valid mask; `why` then says what
  // is wrong with it.
  static std::optional<PathMask> compile(std::string_view text, std::string* why = nullptr);
  bool matches(std::string_view path) const;
  const std::string& text() const { return text_; }

 private:
  struct Token {
    enum Kind { kLiteral, kAnyOne, kAnyRun, kSet } kind = kLiteral;
    unsigned char literal = 0;  // upper-cased
    bool negated = false;
    std::vector<std::pair<unsigned char, unsigned char>> ranges;  // upper-cased bounds
  };
  bool set_matches(const Token& t, unsigned char c) const;
  std::string text_;
  std::vector<Token> tokens_;
};

// The EXCLUDE option: masks separated by ";"; blanks around a mask are not
// part of it and empty items are ignored.
struct ExcludeMasks {
  std::vector<PathMask> masks;
  bool matches(std::string_view path) const;
};

// Parses an EXCLUDE value. On an invalid mask returns nothing and names the
// offending mask in `bad_mask`.
std::optional<ExcludeMasks> parse_exclude_masks(std::string_view text,
                                                std::string* bad_mask = nullptr);

}  // namespace vp
