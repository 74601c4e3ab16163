// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/mozilla_files.h"

#include <cstdint>
#include <set>

#include "helperlib/traces/backup_rewrite.h"
#include "helperlib/traces/protected_list.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "platform/read_file.h"

namespace vp::helper {
namespace {

constexpr size_t kIniLimit = size_t{1} << 20;

std::string_view trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

struct IniSection {
  std::optional<std::string> path;
  std::optional<std::string> is_relative;
};

uint32_t u32(std::string_view f, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(f[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(f[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(f[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(f[at + 3])) << 24;
}
uint16_t u16(std::string_view f, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(f[at]) | static_cast<unsigned char>(f[at + 1]) << 8);
}

constexpr size_t kRecordSize = 28;

// Bytes [offset, offset + length) of the file up to the first zero byte;
// nothing when they reach past its end.
std::optional<std::string> bytes_at(std::string_view f, uint64_t offset, uint64_t length) {
  if (offset > f.size() || length > f.size() - offset) return std::nullopt;
  std::string_view s = f.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
  return std::string(s.substr(0, s.find('\0')));
}

// Walks the tree; every record is visited at most once, so a chain that
// loops ends, and the walk keeps its own stack instead of recursing.
template <typename Visit>
void walk_addv(std::string_view f, Visit visit) {
  if (f.size() < 16 || f.substr(0, 4) != "ADdv") return;
  struct Chain {
    uint64_t next;
    std::string prefix;
    bool values;  // a chain of a key's values (else of keys)
  };
  std::set<uint64_t> seen;
  // A key's values come before its subkeys: the stack holds the subkeys'
  // chain below the values' chain.
  std::vector<Chain> stack{{u32(f, 12), "", false}};
  while (!stack.empty()) {
    Chain c = std::move(stack.back());
    stack.pop_back();
    uint64_t n = c.next;
    while (n > 0 && n < f.size()) {
      if (!seen.insert(n).second) break;
      if (n + kRecordSize > f.size() || u32(f, n) != n) break;
      auto name = bytes_at(f, u32(f, n + 4), u16(f, n + 8));
      if (!name) break;
      const bool is_key = u16(f, n + 10) == 1;
      const uint64_t next = u32(f, n + 12);
      if (is_key && !c.values) {
        const std::string prefix = c.prefix + *name + "/";
        // Resume this level after the key's own tree.
        stack.push_back({next, c.prefix, false});
        stack.push_back({u32(f, n + 16), prefix, false});
        stack.push_back({u32(f, n + 20), prefix, true});
        break;
      }
      if (!is_key) {
        auto data = bytes_at(f, u32(f, n + 20), u32(f, n + 24));
        if (!data) break;
        if (!visit(c.prefix + *name, *data)) return;
      }
      n = next;
    }
  }
}

}  // namespace

std::vector<std::string> profile_folders(std::string_view ini, const std::string& base) {
  std::vector<IniSection> sections;
  for (const TextLine& line : split_lines(ini)) {
    std::string_view s = trim(line.text);
    if (s.empty() || s.front() == ';' || s.front() == '#') continue;
    if (s.front() == '[') {
      sections.emplace_back();
      continue;
    }
    if (sections.empty()) continue;
    const size_t eq = s.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = upper_ascii(trim(s.substr(0, eq)));
    const std::string value(trim(s.substr(eq + 1)));
    // The first occurrence of a key in a section counts, as an INI reader
    // finds it.
    if (key == "PATH" && !sections.back().path) sections.back().path = value;
    if (key == "ISRELATIVE" && !sections.back().is_relative) sections.back().is_relative = value;
  }
  std::vector<std::string> out;
  for (const IniSection& sec : sections) {
    if (!sec.path || sec.path->empty()) continue;
    const bool absolute = (sec.is_relative && *sec.is_relative == "0") || paths::is_absolute(*sec.path);
    out.push_back(absolute ? *sec.path : paths::join(base, *sec.path));
  }
  return out;
}

std::string find_profile_file(const std::string& profiles_folder, std::string_view file) {
  if (profiles_folder.empty() || !paths::is_absolute(profiles_folder)) return {};
  std::string ini;
  if (!read_regular_file(paths::join(profiles_folder, "profiles.ini"), kIniLimit, ini).ok()) return {};
  for (const std::string& folder : profile_folders(ini, paths::without_trailing_separator(profiles_folder))) {
    fs::Fd d;
    if (!paths::is_passable(folder) || !paths::is_absolute(folder)) continue;
    if (fs::open_folder(folder, d) == 0) return paths::join(folder, file);
  }
  return {};
}

std::optional<std::string> addv_value(std::string_view file, std::string_view value_path) {
  std::optional<std::string> found;
  const std::string want = upper_ascii(value_path);
  walk_addv(file, [&](const std::string& path, const std::string& data) {
    if (upper_ascii(path) != want) return true;
    found = data;
    return false;
  });
  return found;
}

std::vector<std::pair<std::string, std::string>> addv_values(std::string_view file) {
  std::vector<std::pair<std::string, std::string>> out;
  walk_addv(file, [&](const std::string& path, const std::string& data) {
    out.emplace_back(path, data);
    return true;
  });
  return out;
}

}  // namespace vp::helper
