// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/mask.h"

namespace vp {

namespace {

// Only ASCII a to z are folded, so any other byte, including non-ASCII letters, must match
// exactly.
unsigned char up(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// Iterative wildcard match with single-star backtracking: linear memory,
// worst case O(n*m), no recursion depth to blow up on hostile masks.
bool glob_ci(std::string_view mask, std::string_view name) {
  // m walks the mask and n walks the name; star_m is the last star seen and star_n is where the
  // name stood when that star last restarted.
  size_t m = 0, n = 0;
  size_t star_m = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      // The star first matches nothing; its position is remembered so a later mismatch can retry
      // from it.
      star_m = m++;
      star_n = n;
    } else if (m < mask.size() &&
               (mask[m] == '?' || up(static_cast<unsigned char>(mask[m])) ==
                                      up(static_cast<unsigned char>(name[n])))) {
      ++m;
      ++n;
    } else if (star_m != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching restarts after it: for
      // mask "*b" and name "aab", the star takes "a", then "aa", and then "b" matches.
      m = star_m + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool match_name_mask(std::string_view mask, std::string_view name) {
  // Both masks match every name, including one without a dot and an empty one.
  if (mask == "*" || mask == "*.*") return true;
  if (glob_ci(mask, name)) return true;
  // "report.*" also names "report"; "*." names the files without a dot.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    // For example, "report.*" fails the plain match against "report" because there is no dot, so
    // it is retried as "report".
    return glob_ci(mask.substr(0, mask.size() - 2), name);
  }
  if (!mask.empty() && mask.back() == '.' && name.find('.') == std::string_view::npos) {
    // For example, "*." against "readme" is retried as "*" and matches, while "a.txt" has a dot
    // and fails.
    return glob_ci(mask.substr(0, mask.size() - 1), name);
  }
  return false;
}

std::optional<PathMask> PathMask::compile(std::string_view text, std::string* why) {
  PathMask pm;
  pm.text_ = std::string(text);
  size_t i = 0;
  auto fail = [&](const char* reason) -> std::optional<PathMask> {
    if (why) *why = reason;
    return std::nullopt;
  };
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    Token t;
    if (c == '*') {
      t.kind = Token::kAnyRun;
      ++i;
      // Consecutive stars are one star.
      if (!pm.tokens_.empty() && pm.tokens_.back().kind == Token::kAnyRun) continue;
    } else if (c == '?') {
      t.kind = Token::kAnyOne;
      ++i;
    } else if (c == '[') {
      t.kind = Token::kSet;
      ++i;
      // A '!' right after '[' makes the set match the characters outside it.
      if (i < text.size() && text[i] == '!') {
        t.negated = true;
        ++i;
      }
      bool closed = false;
      while (i < text.size()) {
        unsigned char lo = static_cast<unsigned char>(text[i]);
        // A ']' straight after '[' closes the set at once, so "[]" fails as an empty set.
        if (lo == ']') {
          closed = true;
          ++i;
          break;
        }
        ++i;
        unsigned char hi = lo;
        if (i < text.size() && text[i] == '-') {
          // "[a-]" fails here because the dash has no upper end.
          if (i + 1 >= text.size() || text[i + 1] == ']') return fail("range without an end");
          hi = static_cast<unsigned char>(text[i + 1]);
          i += 2;
          // Bounds are compared after folding, so "[z-a]" fails but "[a-Z]" is accepted as A to Z.
          if (up(hi) < up(lo)) return fail("range runs backwards");
        }
        // Ranges are stored folded to upper case, and set_matches folds the character too, so sets
        // ignore ASCII case.
        t.ranges.emplace_back(up(lo), up(hi));
      }
      if (!closed) return fail("unterminated character set");
      if (t.ranges.empty()) return fail("empty character set");
    } else {
      // Every other byte is a literal, separators included, so a star or '?' can also match across
      // '/' or '\'.
      t.kind = Token::kLiteral;
      t.literal = up(c);
      ++i;
    }
    pm.tokens_.push_back(std::move(t));
  }
  return pm;
}

bool PathMask::set_matches(const Token& t, unsigned char c) const {
  unsigned char u = up(c);
  bool in = false;
  for (auto [lo, hi] : t.ranges) {
    if (u >= lo && u <= hi) {
      in = true;
      break;
    }
  }
  // For a negated set the result of the range check is flipped.
  return in != t.negated;
}

bool PathMask::matches(std::string_view path) const {
  size_t m = 0, n = 0;
  // SIZE_MAX marks that no star has been seen yet.
  size_t star_m = SIZE_MAX, star_n = 0;
  auto one = [&](const Token& t, unsigned char c) {
    switch (t.kind) {
      case Token::kAnyOne: return true;
      case Token::kLiteral: return t.literal == up(c);
      case Token::kSet: return set_matches(t, c);
      // A run token never reaches here, since the loop below deals with it before calling one.
      case Token::kAnyRun: return false;
    }
    return false;
  };
  while (n < path.size()) {
    if (m < tokens_.size() && tokens_[m].kind == Token::kAnyRun) {
      star_m = m++;
      star_n = n;
    } else if (m < tokens_.size() && one(tokens_[m], static_cast<unsigned char>(path[n]))) {
      ++m;
      ++n;
    } else if (star_m != SIZE_MAX) {
      m = star_m + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (m < tokens_.size() && tokens_[m].kind == Token::kAnyRun) ++m;
  return m == tokens_.size();
}

// A path is excluded when any single mask matches it; an empty list excludes nothing.
bool ExcludeMasks::matches(std::string_view path) const {
  for (const auto& m : masks) {
    if (m.matches(path)) return true;
  }
  return false;
}

std::optional<ExcludeMasks> parse_exclude_masks(std::string_view text, std::string* bad_mask) {
  ExcludeMasks out;
  size_t pos = 0;
  // Using <= also handles the text after the last ';'; the loop ends when pos passes the end by
  // one.
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(pos, end - pos);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    // Blank or whitespace-only items are skipped, so "a; ;b" gives two masks.
    if (!item.empty()) {
      auto m = PathMask::compile(item);
      if (!m) {
        // The first mask that fails to compile stops parsing, and its trimmed text is reported.
        if (bad_mask) *bad_mask = std::string(item);
        return std::nullopt;
      }
      out.masks.push_back(std::move(*m));
    }
    pos = end + 1;
  }
  return out;
}

}  // namespace vp
