// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard/deffile_sync.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "lang/model_program.h"
#include "platform/append_file.h"
#include "platform/code_file.h"
#include "platform/durable_file.h"
#include "platform/small_file.h"
#include "wipe/wipe_texts.h"

namespace vp::guard {

namespace {

namespace sfs = std::filesystem;

// Definition files are kilobytes to a few megabytes; the reader takes no
// more than this either.
constexpr std::size_t kDefinitionLimit = std::size_t{64} << 20;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The regular *.def files of a folder, by name.
std::vector<std::string> definition_names(const std::string& folder, std::error_code& ec) {
  std::vector<std::string> out;
  for (auto it = sfs::directory_iterator(folder, ec); !ec && it != sfs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code sec;
    if (is_definition_file_name(name) && sfs::is_regular_file(it->symlink_status(sec))) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The check mark of each area of a definition text; nothing when the text
// does not read.
std::optional<std::map<std::string, bool>> check_marks(const std::string& text) {
  Program p;
  if (p.load_text(text) != 0) return std::nullopt;
  std::map<std::string, bool> marks;
  for (const t_area& a : p.areas) marks[upper(a.name)] = a.checked != 0;
  return marks;
}

// The area an "AREA name" or "AREA name(...)" line opens, upper case; ""
// for any other line.
std::string area_opened(std::string_view line) {
  line = trim(line);
  if (line.size() < 6 || upper(line.substr(0, 5)) != "AREA ") return {};
  std::string_view name = trim(line.substr(5));
  name = name.substr(0, name.find('('));
  return upper(trim(name));
}

}  // namespace

std::string carry_check_marks(const std::string& working_text, const std::string& shipped_text) {
  const auto mine = check_marks(working_text);
  const auto shipped = check_marks(shipped_text);
  if (!mine || !shipped) return shipped_text;
  std::map<std::string, bool> wanted = *shipped;
  for (auto& [name, checked] : wanted)
    if (auto it = mine->find(name); it != mine->end()) checked = it->second;
  if (wanted == *shipped) return shipped_text;

  // The mark is the CHECKED line right after the area's head, as the writer
  // puts it; only those lines change, so the shipped file keeps its form.
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < shipped_text.size();) {
    std::size_t end = shipped_text.find('\n', at);
    end = end == std::string::npos ? shipped_text.size() : end + 1;
    lines.emplace_back(shipped_text.data() + at, end - at);
    at = end;
  }
  std::string out;
  auto without_eol = [](std::string_view l) { return l.ends_with('\n') ? l.substr(0, l.size() - 1) : l; };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    const std::string name = area_opened(without_eol(lines[i]));
    auto it = name.empty() ? wanted.end() : wanted.find(name);
    if (it == wanted.end()) continue;
    const bool marked = i + 1 < lines.size() && upper(trim(without_eol(lines[i + 1]))) == "CHECKED";
    if (marked && !it->second) {
      ++i;  // the CHECKED line goes
    } else if (!marked && it->second) {
      const std::string_view eol = lines[i].ends_with("\r\n") ? "\r\n" : "\n";
      if (!lines[i].ends_with('\n')) out += eol;
      out += "   CHECKED";
      out += eol;
    }
  }
  // Only what reads back with exactly the wanted marks is used.
  const auto result = check_marks(out);
  return result && *result == wanted ? out : shipped_text;
}

bool is_definition_file_name(std::string_view name) {
  return name.size() > 4 && upper(name.substr(name.size() - 4)) == ".DEF";
}

std::optional<long long> definition_file_version(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t blank = line.find(' ');
    if (upper(trim(line.substr(0, blank))) != "FILEVERSION") continue;
    std::string_view rest = blank == std::string_view::npos ? std::string_view() : trim(line.substr(blank + 1));
    long long v = 0;
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
    if (ec != std::errc() || ptr != rest.data() + rest.size() || rest.empty()) return std::nullopt;
    return v;
  }
  return -1;
}

SyncReport synchronize_definition_files(const std::string& shipped, const std::string& working) {
  SyncReport report;
  std::error_code ec;
  // Ours alone whatever the umask: a folder others may write is not read.
  const bool existed = sfs::is_directory(working, ec);
  const int made = make_folders(working, 0700);
  if (made == 0 && !existed) change_mode(working, 0700);
  if (made != 0 || !sfs::is_directory(working, ec)) {
    report.error = "cannot create the definition folder " + working + ": " + system_message(made != 0 ? made : ENOTDIR);
    return report;
  }
  // Neither side is read where another account could have put files: the
  // copies would carry their areas into the working folder.
  for (const std::string& folder : {working, shipped}) {
    if (auto bad = untrusted_folder(folder)) {
      report.error = untrusted_code_text(*bad);
      return report;
    }
  }
  std::set<std::string> shipped_names;  // upper case: letter case ignored
  std::vector<std::string> names = definition_names(shipped, ec);
  if (ec) {
    // Nothing shipped to compare with: removing the user's files now would
    // lose them all for a folder that could not be read.
    report.error = "cannot read the shipped definition folder " + shipped + ": " + ec.message();
    return report;
  }
  for (const std::string& name : names) shipped_names.insert(upper(name));
  for (const std::string& name : names) {
    const std::string from = (sfs::path(shipped) / name).string();
    const std::string to = (sfs::path(working) / name).string();
    if (auto bad = untrusted_code_file(from)) {
      report.error = untrusted_code_text(*bad);
      return report;
    }
    std::string shipped_text;
    if (int e = read_small_file(from, kDefinitionLimit, shipped_text)) {
      report.error = "cannot read " + from + ": " + std::make_error_code(std::errc(e)).message();
      return report;
    }
    std::string working_text;
    const int we = read_small_file(to, kDefinitionLimit, working_text);
    if (we != 0 && !is_missing_file_error(we)) {
      report.error = "cannot read " + to + ": " + std::make_error_code(std::errc(we)).message();
      return report;
    }
    if (we == 0) {
      const std::optional<long long> mine = definition_file_version(working_text);
      const std::optional<long long> theirs = definition_file_version(shipped_text);
      if (!mine || !theirs) {
        report.error = "cannot get the version number of the definition file " + (!theirs ? from : to);
        return report;
      }
      if (*mine >= *theirs) continue;
      shipped_text = carry_check_marks(working_text, shipped_text);
    }
    if (int e = replace_file_durably(to, shipped_text, 0600)) {
      report.error = "cannot write " + to + ": " + std::make_error_code(std::errc(e)).message();
      return report;
    }
    (we == 0 ? report.updated : report.copied).push_back(name);
  }
  std::vector<std::string> mine = definition_names(working, ec);
  if (ec) {
    report.error = "cannot read the definition folder " + working + ": " + ec.message();
    return report;
  }
  for (const std::string& name : mine) {
    if (shipped_names.count(upper(name))) continue;
    // The user's own areas are in no shipped folder: never removed.
    if (upper(name) == upper(kUserDefinitionName)) {
      report.kept.push_back(name);
      continue;
    }
    const std::string gone = (sfs::path(working) / name).string();
    if (int err = remove_regular_file(gone)) {
      report.error = "cannot remove " + gone + ": " + system_message(err);
      return report;
    }
    report.removed.push_back(name);
  }
  return report;
}

}  // namespace vp::guard
