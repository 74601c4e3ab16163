// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/paths.h"

#include <vector>

namespace vp::paths {

// Any character listed in kSeparators counts; with kSeparators holding only "/", that is the one
// separator.
bool is_separator(char c) { return kSeparators.find(c) != std::string_view::npos; }

bool is_absolute(std::string_view path) { return !path.empty() && is_separator(path.front()); }

namespace {

// Length of path without its trailing separators, keeping a lone root.
size_t trimmed_length(std::string_view path) {
  // For "a//" n goes from 3 to 1. For "///" the n > 1 bound stops at 1, so the root survives. An
  // empty path gives 0.
  size_t n = path.size();
  while (n > 1 && is_separator(path[n - 1])) --n;
  return n;
}

}  // namespace

std::string without_trailing_separator(std::string_view path) {
  return std::string(path.substr(0, trimmed_length(path)));
}

std::string with_trailing_separator(std::string_view path) {
  if (path.empty()) return {};
  std::string out = without_trailing_separator(path);
  // out is never empty here, because a non-empty path keeps at least one character. For the root
  // "/" the last character is already a separator, so nothing is added.
  if (!is_separator(out.back())) out.push_back(kSeparator);
  return out;
}

std::string join(std::string_view base, std::string_view name) {
  if (base.empty()) return std::string(name);
  // Leading separators of name are skipped, so "a/" + "/b" gives "a/b", not "a//b". A name made
  // only of separators returns base unchanged.
  size_t skip = 0;
  while (skip < name.size() && is_separator(name[skip])) ++skip;
  name.remove_prefix(skip);
  if (name.empty()) return std::string(base);
  std::string out = with_trailing_separator(base);
  out.append(name);
  return out;
}

std::string parent(std::string_view path) {
  size_t n = trimmed_length(path);
  path = path.substr(0, n);
  // Scan back to just past the last separator. For "/a/b" (length 4) cut stops at 3; for "a" it
  // reaches 0.
  size_t cut = path.size();
  while (cut > 0 && !is_separator(path[cut - 1])) --cut;
  if (cut == 0) return {};  // a bare name has no folder part
  // Drop the separators between the folder and the name, keeping the root.
  while (cut > 1 && is_separator(path[cut - 1])) --cut;
  return std::string(path.substr(0, cut));
}

std::string last_component(std::string_view path) {
  size_t n = trimmed_length(path);
  path = path.substr(0, n);
  if (path.size() == 1 && is_separator(path[0])) return {};
  size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

bool has_parent_reference(std::string_view path) {
  size_t pos = 0;
  // The bound is <= so the component after the last separator is also checked. In "a/.." the
  // second pass looks at ".." and returns true. Setting pos = end + 1 past the end stops the loop.
  while (pos <= path.size()) {
    size_t end = pos;
    while (end < path.size() && !is_separator(path[end])) ++end;
    if (path.substr(pos, end - pos) == "..") return true;
    pos = end + 1;
  }
  return false;
}

std::optional<std::string> resolve_dots(std::string_view path) {
  const bool absolute = is_absolute(path);
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = pos;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." with nothing left to drop would climb above the start, so "a/../.." and "/.." both
      // give nothing.
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  out.reserve(path.size());
  if (absolute) out.push_back(kSeparator);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back(kSeparator);
    out.append(parts[i]);
  }
  // A relative path whose components all cancel, such as "a/.." or "./", becomes "."; an empty
  // input stays empty.
  if (!absolute && out.empty() && !path.empty()) out = ".";
  return out;
}

bool is_passable(std::string_view path) { return path.find('\0') == std::string_view::npos; }

}  // namespace vp::paths
