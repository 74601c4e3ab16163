// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/text_lines.h"

#include <memory>

#include "helperlib/traces/protected_list.h"
#include "platform/paths.h"
#include "platform/read_file.h"

namespace vp::helper {
namespace {

// Spaces and tabs come off both ends before upper-casing.
std::string trimmed_upper(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return upper_ascii(s);
}

// An empty marker begins every line.
bool begins_with(const std::string& line, const std::string& marker) {
  return line.compare(0, marker.size(), marker) == 0;
}

}  // namespace

std::string read_text_line(const std::string& path, std::string_view text) {
  std::string bytes;
  // An empty path or a file that cannot be read gives the same empty answer as no match.
  if (path.empty() || !read_regular_file(path, kRewriteLimit, bytes).ok()) return {};
  for (const TextLine& line : split_lines(bytes))
    if (line.text.find(text) != std::string::npos) return line.text;
  return {};
}

KeepLine drop_lines_containing(std::string text) {
  return [text = std::move(text)](const std::string& line) { return line.find(text) == std::string::npos; };
}

KeepLine drop_blocks_between(std::string start, std::string end, bool drop_start, bool drop_end) {
  // The flag is shared, so copies of the returned filter see one state. Lines must come in file
  // order, and the state is never reset.
  auto inside = std::make_shared<bool>(false);
  return [start = trimmed_upper(start), end = trimmed_upper(end), drop_start, drop_end,
          inside](const std::string& raw) {
    const std::string line = trimmed_upper(raw);
    if (!*inside) {
      if (begins_with(line, start)) {
        *inside = true;
        return !drop_start;
      }
      return true;
    }
    // A start line inside a block is always dropped; drop_start governs only the line that opens
    // it.
    if (begins_with(line, start)) return false;
    if (begins_with(line, end)) {
      *inside = false;
      return !drop_end;
    }
    return false;
  };
}

// "/a" gives folder "/" and name "a". "/a/" gives an empty name and false.
bool split_file_path(const std::string& path, std::string& folder, std::string& name) {
  if (!paths::is_absolute(path)) return false;
  const size_t slash = path.rfind('/');
  name = path.substr(slash + 1);
  folder = slash == 0 ? "/" : path.substr(0, slash);
  return !name.empty();
}

}  // namespace vp::helper
