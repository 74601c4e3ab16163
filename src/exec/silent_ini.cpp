// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/silent_ini.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/install_dirs.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "platform/small_file.h"

namespace vp {
namespace {

constexpr std::size_t max_ini_size = 1 << 20;

// Folds only ASCII a–z, whatever the locale; every other byte must match exactly.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// A trailing '\r' is stripped too, so a stray carriage return never ends up in a key or value.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Both views point into the text split_lines was given, which must outlive them. Each line's text
// followed by its end, in order, rebuilds that text byte for byte.
struct Line {
  std::string_view text;  // without the line end
  std::string_view end;   // "\n", "\r\n" or "" for the last line
};

// "a\r\nb" gives {"a","\r\n"} and {"b",""}. "a\n" gives one line, with no empty line after it, and
// empty text gives no lines.
std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back({text, ""});
      break;
    }
    std::size_t body = (nl > 0 && text[nl - 1] == '\r') ? nl - 1 : nl;
    lines.push_back({text.substr(0, body), text.substr(body, nl + 1 - body)});
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// "[Name]" -> Name, else nullopt-like empty with false.
bool section_name(std::string_view line, std::string_view& name) {
  // Text after the first ']' is ignored, and "[]" counts as a section with an empty name.
  line = trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = trim(line.substr(1, close - 1));
  return true;
}

bool key_value(std::string_view line, std::string_view& key, std::string_view& value) {
  // Splits at the first '=', so a value may itself hold '='.
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = trim(line.substr(0, eq));
  value = trim(line.substr(eq + 1));
  return true;
}

// Integer as the ini reader of the platform takes it: optional sign, decimal
// digits or "0x"/"$" hex. Anything else is not a number.
bool parse_integer(std::string_view s, long& out) {
  std::string text(s);
  if (text.empty()) return false;
  int base = 10;
  std::size_t start = 0;
  // "$1F" and "0x1f" both give 31. A bare "0x" is too short for the hex branch, so strtol reads
  // "0", stops at 'x', and the check below fails.
  if (text[0] == '$') {
    base = 16;
    start = 1;
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  if (start >= text.size()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtol(text.c_str() + start, &end, base);
  // Rejects values out of range for long (errno set) and any characters left after the digits,
  // such as "1a".
  return errno == 0 && end && *end == '\0';
}

}  // namespace

// Only lines under a header matching the section name, in any case, are read. The scan ends at the
// first matching key, so later duplicates are ignored, and a value such as "yes" sets found yet
// gives false.
bool parse_silent_ini_flag(std::string_view ini_text, std::string_view wanted, bool* found) {
  if (found) *found = false;
  bool in_section = false;
  for (const Line& line : split_lines(ini_text)) {
    std::string_view name, key, value;
    if (section_name(line.text, name)) {
      in_section = equals_nocase(name, silent_ini_section);
      continue;
    }
    if (!in_section || !key_value(line.text, key, value) || !equals_nocase(key, wanted)) continue;
    // The first occurrence counts, as with the platform's ini reader.
    if (found) *found = true;
    long number = 0;
    return parse_integer(value, number) && number != 0;
  }
  return false;
}

std::string with_silent_ini_flag(std::string_view ini_text, std::string_view wanted, bool value) {
  std::vector<Line> lines = split_lines(ini_text);
  std::string eol = "\n";
  // New lines reuse the ending of the first line that has one, so "\r\n" files stay "\r\n"; text
  // with no line end at all gets "\n".
  for (const Line& l : lines) {
    if (!l.end.empty()) {
      eol = std::string(l.end);
      break;
    }
  }
  const std::string entry = std::string(wanted) + "=" + (value ? "1" : "0");
  std::string out;
  bool in_section = false, done = false;
  std::size_t section_end = std::string::npos;  // where to insert in the section
  for (const Line& line : lines) {
    std::string_view name, key, val;
    if (section_name(line.text, name)) {
      // Once the key has been replaced, no later section counts, so only its first occurrence is
      // rewritten.
      in_section = !done && equals_nocase(name, silent_ini_section);
    } else if (in_section && !done && key_value(line.text, key, val) && equals_nocase(key, wanted)) {
      out += entry;
      out += line.end.empty() ? std::string_view() : line.end;
      done = true;
      continue;
    }
    out += line.text;
    out += line.end;
    // section_end follows the section's last non-blank line, so a new key lands before trailing
    // blank lines and the next header. An unended last line gets eol first, so the entry starts a
    // line of its own.
    if (in_section && !done && !trim(line.text).empty()) {
      if (line.end.empty()) out += eol;
      section_end = out.size();
    }
  }
  if (done) return out;
  if (section_end != std::string::npos) {
    out.insert(section_end, entry + eol);
    return out;
  }
  // With no such section, one is appended, so empty text becomes the header, eol, the entry and
  // eol.
  if (!out.empty() && out.back() != '\n') out += eol;
  out += "[" + std::string(silent_ini_section) + "]" + eol + entry + eol;
  return out;
}

SilentIniPlaces silent_ini_places(const std::string& program_folder, const EnvLookup& env) {
  SilentIniPlaces places;
  if (!is_installed_program_folder(program_folder)) {
    places.own_folder = program_folder;
    return places;
  }
  places.read_only_files.push_back(paths::join(system_config_folder(), silent_ini_name));
  std::string config;
  // XDG_CONFIG_HOME counts only when it is absolute; otherwise HOME/.config is used under the same
  // rule. With neither usable, only the system file is read.
  auto absolute = [](const std::optional<std::string>& v) { return v && !v->empty() && v->front() == '/'; };
  if (std::optional<std::string> xdg = env ? env("XDG_CONFIG_HOME") : std::nullopt; absolute(xdg)) {
    config = *xdg;
  } else if (std::optional<std::string> home = env ? env("HOME") : std::nullopt; absolute(home)) {
    config = paths::join(*home, ".config");
  }
  if (!config.empty()) places.read_only_files.push_back(paths::join(paths::join(config, "velmar-purgo"), silent_ini_name));
  return places;
}

SilentIniResult load_silent_ini(const SilentIniPlaces& places) {
  SilentIniResult result;
  for (const std::string& path : places.read_only_files) {
    std::string text;
    // Missing or unreadable files are skipped, and a key found in a later file overwrites the
    // value from an earlier one.
    if (read_small_file(path, max_ini_size, text) != 0) continue;
    result.read_ok = true;
    bool found = false;
    bool value = parse_silent_ini_flag(text, silent_ini_key, &found);
    if (found) result.wipe_system_files_slack = value;
    value = parse_silent_ini_flag(text, silent_ini_fill_reserve_key, &found);
    if (found) result.fill_file_system_reserve = value;
  }
  // written stays false on this path. With an own folder, its result replaces the values gathered
  // above, and only read_ok is carried over.
  if (places.own_folder.empty()) return result;
  SilentIniResult own = load_silent_ini(places.own_folder);
  own.read_ok = own.read_ok || result.read_ok;
  return own;
}

SilentIniResult load_silent_ini(const std::string& program_folder) {
  SilentIniResult result;
  if (program_folder.empty()) return result;
  const std::string path = paths::join(program_folder, silent_ini_name);
  std::string text;
  // A missing file reads as empty text: both keys come out false, and the write below creates the
  // file with the section and both keys at 0.
  if (int e = read_small_file(path, max_ini_size, text)) {
    // A file that is there but cannot be read is left alone: writing it
    // back would replace settings we could not see.
    if (!is_missing_file_error(e)) return result;
  } else {
    result.read_ok = true;
  }
  result.wipe_system_files_slack = parse_silent_ini_flag(text, silent_ini_key);
  result.fill_file_system_reserve = parse_silent_ini_flag(text, silent_ini_fill_reserve_key);
  // Writing the parsed values back also normalizes them: a value of "2" becomes "1", and an absent
  // key is added.
  std::string updated = with_silent_ini_flag(text, silent_ini_key, result.wipe_system_files_slack);
  updated = with_silent_ini_flag(updated, silent_ini_fill_reserve_key, result.fill_file_system_reserve);
  // The keys already stand with these values, so written is true without touching the file.
  if (updated == text) {
    result.written = true;
    return result;
  }
  result.written = replace_file_durably(path, updated) == 0;
  return result;
}

}  // namespace vp
