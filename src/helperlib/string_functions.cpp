// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/string_functions.h"

#include <cctype>
#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/paths.h"

namespace vp::helper {

namespace {

// Every control byte and the space count as blank; the byte is read as unsigned, so bytes from 128
// up, such as parts of UTF-8 sequences, are never trimmed.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Only a-z change, so bytes outside ASCII pass through untouched.
char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The part after the last separator of this system's paths.
std::string_view after_last_separator(std::string_view path) {
  // The scan runs from the end so that the last separator wins; with no separator at all, the
  // whole path is the name.
  for (size_t i = path.size(); i > 0; --i)
    if (paths::is_separator(path[i - 1])) return path.substr(i);
  return path;
}

// Past this size a replacement that keeps growing the text is stopped: a
// script's text is never that large, and memory is not the script's to take.
constexpr size_t kReplaceLimit = 64u << 20;

}  // namespace

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = up(c);
  return out;
}

std::string trim_left(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string trim_right(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && is_blank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string trim_both(std::string_view s) { return trim_left(trim_right(s)); }

std::string delete_after(std::string_view text, std::string_view sub) {
  if (sub.empty()) return std::string(text);
  size_t pos = text.find(sub);
  return pos == std::string_view::npos ? std::string(text) : std::string(text.substr(0, pos));
}

std::string delete_before(std::string_view text, std::string_view sub) {
  if (sub.empty()) return std::string(text);
  size_t pos = text.find(sub);
  return pos == std::string_view::npos ? std::string(text) : std::string(text.substr(pos + sub.size()));
}

std::string str_delete_after(std::string_view text, std::string_view sep, long count) {
  // A count of 0 or below is taken as 1. With text "a,b,c" and sep ",", count 2 appends "a," and
  // then "b," for "a,b,"; count 5 finds no third separator, appends "c" and gives the whole text.
  if (count < 1) count = 1;
  std::string out;
  std::string_view rest = text;
  for (long i = 0; i < count; ++i) {
    // An empty separator counts as never found, so the first round copies the whole text.
    size_t pos = sep.empty() ? std::string_view::npos : rest.find(sep);
    if (pos == std::string_view::npos) {
      out.append(rest);
      break;
    }
    out.append(rest.substr(0, pos + sep.size()));
    rest.remove_prefix(pos + sep.size());
  }
  return out;
}

size_t find_nocase(std::string_view hay, std::string_view needle, size_t from) {
  // An empty needle, or one longer than the text, gives npos at once; a `from` past the last
  // possible start gives npos because the loop never runs.
  if (needle.empty() || needle.size() > hay.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && up(hay[i + k]) == up(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

std::string replace_first(std::string_view searched, std::string_view replacement, std::string_view text) {
  size_t pos = find_nocase(text, searched);
  if (pos == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, pos));
  out.append(replacement);
  out.append(text.substr(pos + searched.size()));
  return out;
}

std::string replace_all(std::string_view searched, std::string_view replacement, std::string_view text) {
  std::string out(text);
  if (searched.empty()) return out;
  // When the replacement holds the searched text, case ignored, a search from 0 would find it
  // again inside each inserted copy forever: replacing "a" by "ba" would never stop. Otherwise
  // each round starts again at 0, so matches formed across a replacement's edges are replaced too:
  // "ab" by "a" turns "aabb" into "aab", then "ab", then "a".
  const bool self_feeding = find_nocase(replacement, searched) != std::string_view::npos;
  size_t from = 0;
  for (;;) {
    size_t pos = find_nocase(out, searched, self_feeding ? from : 0);
    if (pos == std::string::npos) break;
    out.replace(pos, searched.size(), replacement);
    from = pos + replacement.size();
    // The size check comes after each replacement, so the result can pass the limit by at most one
    // replacement's growth before the loop stops.
    if (out.size() > kReplaceLimit) break;
  }
  return out;
}

bool is_hex_name(std::string_view path) {
  std::string_view name = after_last_separator(path);
  size_t dot = name.rfind('.');
  // Only the last extension is dropped: "1A2B.tmp" checks "1A2B", while "a.b.c" checks "a.b" and
  // fails on its dot.
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  if (name.empty() || name.size() > 8) return false;
  for (char c : name)
    if (!is_hex_digit(c)) return false;
  return true;
}

std::string delete_last_name(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i)
    if (paths::is_separator(path[i - 1])) return std::string(path.substr(0, i - 1));
  return {};
}

std::string extract_file_name(std::string_view path) { return std::string(after_last_separator(path)); }

std::string expand_environment(std::string_view text, const EnvLookup& env) {
  // The input is cut at its first zero byte before any expansion, so of a zero-separated list only
  // the first item is expanded.
  std::string_view in = text.substr(0, std::min(text.size(), text.find('\0')));
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    if (in[i] != '%') {
      out.push_back(in[i++]);
      continue;
    }
    size_t close = in.find('%', i + 1);
    if (close == std::string_view::npos) {
      out.append(in.substr(i));
      break;
    }
    std::string_view name = in.substr(i + 1, close - i - 1);
    std::optional<std::string> value;
    // An empty name or a missing lookup leaves the value unset, so "%%" is copied as it stands.
    if (!name.empty() && env) value = env(name);
    if (value) {
      out.append(*value);
      i = close + 1;
    } else {
      // Not a variable: the first "%" stays, the second may open the next one.
      out.append(in.substr(i, close - i));
      // With only HOME set, "5% of %HOME%" copies "% of " here, and the "%" before HOME then opens
      // the variable, which expands.
      i = close;
    }
  }
  // A variable's value that holds a zero byte cuts the result at that byte.
  return out.substr(0, std::min(out.size(), out.find('\0')));
}

std::string strs_first(std::string_view list) {
  size_t z = list.find('\0');
  return std::string(z == std::string_view::npos ? list : list.substr(0, z));
}

std::string strs_del_first(std::string_view list) {
  size_t z = list.find('\0');
  // Without any zero byte the list holds a single item, and deleting it leaves "".
  return z == std::string_view::npos ? std::string() : std::string(list.substr(z + 1));
}

std::string strs_index(std::string_view list, long n) {
  std::string_view rest = list;
  // Each round skips one item, so n = 3 skips two; a list with fewer items gives "".
  for (long i = 1; i < n; ++i) {
    size_t z = rest.find('\0');
    if (z == std::string_view::npos) return {};
    rest.remove_prefix(z + 1);
  }
  return strs_first(rest);
}

std::string strs_value(std::string_view list, std::string_view name, std::string_view sep) {
  // The name and separator are upper-cased together, so name "Path" with "=" matches the item
  // "PATH=/x" and gives "/x"; the first matching item wins.
  const std::string prefix = upper(std::string(name) + std::string(sep));
  std::string_view rest = list;
  while (!rest.empty()) {
    size_t z = rest.find('\0');
    std::string_view item = z == std::string_view::npos ? rest : rest.substr(0, z);
    if (item.size() >= prefix.size() && upper(item.substr(0, prefix.size())) == prefix)
      return std::string(item.substr(prefix.size()));
    // The last item may lack its zero byte; it is still checked, and the walk ends after it.
    if (z == std::string_view::npos) break;
    rest.remove_prefix(z + 1);
  }
  return {};
}

std::optional<long> read_decimal(std::string_view text) {
  std::string_view t = text;
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
  // One plus sign is dropped after trimming, since from_chars reads a minus but not a plus; " +7 "
  // reads 7.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  long value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // Empty text, a number that overflows long, or any trailing byte, as in "12x", gives nothing.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

long read_number(std::string_view text, long fallback) { return read_decimal(text).value_or(fallback); }

unsigned chk_flags(std::string_view item) {
  if (item.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(item.front());
  // Only a first byte of 1, 2 or 3 is a flag; 3 means checked and selected.
  return (c >= 1 && c <= 3) ? c : 0;
}

std::string chk_text(std::string_view item) {
  // A byte is stripped only when it was read as a flag, so an item beginning with byte 4 keeps it.
  return chk_flags(item) ? std::string(item.substr(1)) : std::string(item);
}

}  // namespace vp::helper
