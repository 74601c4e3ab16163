// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard/package.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "guard/app_filter.h"
#include "guard/deffile_sync.h"
#include "guard/guard_texts.h"
#include "lang/dll_component.h"
#include "lang/normalize.h"
#include "lang/writer.h"
#include "platform/code_file.h"
#include "wipe/wipe_texts.h"

namespace vp::guard {

namespace {

namespace sfs = std::filesystem;

// Upper-cases ASCII letters only; every other byte, including UTF-8, stays as it is.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// `name` must already be upper case, because only the variable's name is upper-cased. The first
// match wins.
t_variable* find_var(t_area& a, std::string_view name) {
  for (t_variable& v : a.vars)
    if (upper(v.name) == name) return &v;
  return nullptr;
}

// `excluded` must hold upper-case names. An area with an empty filter is excluded only when "" is
// in the set.
bool excluded_area(const t_area& a, const std::set<std::string>& excluded) {
  return excluded.count(upper(a.filter)) != 0;
}

}  // namespace

// Built once, on the first call, and shared afterwards. Custom's second field is empty, like the
// filter add_custom_area gives a user area.
const std::vector<Category>& categories() {
  static const std::vector<Category> kCategories = {
      {"Windows", "WINDOWS", "Windows", "PageWindowsText"},
      {"Browsers", "BROWSER", "Browsers", "PageBrowserText"},
      {"Applications", "APPLICATION", "Applications", "PageApplicationText"},
      {"Peer2Peer", "PEER2PEER", "Peer2Peer", "PagePeer2PeerText"},
      {"News && Email Readers", "NEWS&EMAILREADERS", "NewsAndEmail", "PageNewsEmailText"},
      {"Custom", "", "Custom", "PageCustomText"},
  };
  return kCategories;
}

// Clears the earlier definitions first. user_path_ is set even when the folder is refused, so
// add_custom_area still knows where User.Def goes.
std::vector<LoadProblem> Package::load(const std::string& folder, const TAppList* apps, bool run_oncreate) {
  defs_.clear();
  std::vector<LoadProblem> problems;
  user_path_ = (sfs::path(folder) / std::string(kUserDefinitionName)).string();
  std::vector<std::string> files;
  // Definition files are code that erases: a folder another account could
  // have filled is not read at all, a file another account owns or may
  // write is not read either.
  if (auto bad = untrusted_folder(folder)) {
    problems.push_back({bad->path, 0, kProblemUntrusted, untrusted_code_text(*bad)});
    return problems;
  }
  std::error_code ec;
  // A folder that cannot be listed ends the loop with no problem recorded, leaving the package
  // empty.
  for (auto it = sfs::directory_iterator(folder, ec); !ec && it != sfs::directory_iterator(); it.increment(ec)) {
    std::error_code sec;
    // symlink_status does not follow links, so a link named *.def is skipped.
    if (is_definition_file_name(it->path().filename().string()) && sfs::is_regular_file(it->symlink_status(sec)))
      files.push_back(it->path().string());
  }
  // Sorting gives a fixed load order; AreaItem.def is an index into defs_ in this order.
  std::sort(files.begin(), files.end());
  for (const std::string& path : files) {
    if (auto bad = untrusted_code_file(path)) {
      problems.push_back({bad->path, 0, kProblemUntrusted, untrusted_code_text(*bad)});
      continue;
    }
    Program read;
    read.external_loader = external_component_check(library_loader());
    // A file that does not parse is left out with its line and error code, and the other files
    // still load.
    if (read.load(path) != kErrNone) {
      problems.push_back({path, read.error_line, read.error_code, read.error_text});
      continue;
    }
    auto program = std::make_unique<Interpreter>(std::move(read));
    program->set_library_loader(&library_loader());
    if (apps) {
      for (t_area& a : program->program().areas) {
        t_variable* keys = find_var(a, "APPFILTER_KEYS");
        t_variable* visible = find_var(a, "APPFILTER_VISIBLE");
        // Runs only when the area has both variables; the visible flag is overwritten with one
        // character from filter_visibility. list_category reads "0" as not installed.
        if (keys && visible) visible->value = std::string(1, static_cast<char>(filter_visibility(keys->value, *apps)));
      }
    }
    if (run_oncreate) program->create_all();
    defs_.push_back({std::move(program), path});
  }
  return problems;
}

// Skips removed areas. Installed areas come first, then captions compared case-blind; stable_sort
// keeps load order among equal entries.
std::vector<AreaItem> Package::list_category(std::string_view category) const {
  const std::string wanted = upper(category);
  std::vector<AreaItem> out;
  for (size_t d = 0; d < defs_.size(); ++d) {
    const auto& areas = defs_[d].program->program().areas;
    for (size_t i = 0; i < areas.size(); ++i) {
      const t_area& a = areas[i];
      if (a.removed || upper(a.filter) != wanted) continue;
      // Starts as installed, so an area without APPFILTER_VISIBLE is listed as installed.
      AreaItem item{static_cast<int32_t>(d), static_cast<int32_t>(i), a.full_name, defs_[d].path, true};
      for (const t_variable& v : a.vars)
        if (upper(v.name) == "APPFILTER_VISIBLE") item.shown_as_installed = v.value != "0";
      out.push_back(std::move(item));
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const AreaItem& x, const AreaItem& y) {
    if (x.shown_as_installed != y.shown_as_installed) return x.shown_as_installed;
    return upper(x.caption) < upper(y.caption);
  });
  return out;
}

// Created on first use and kept; every interpreter of the package is given this same loader's
// address.
DllLoader& Package::library_loader() {
  if (!loader_) loader_ = std::make_unique<DllLoader>(DllLoader::standard());
  return *loader_;
}

// at() throws std::out_of_range for an index outside defs_ or the file's areas.
t_area& Package::area_of(const AreaItem& item) {
  return defs_.at(static_cast<size_t>(item.def)).program->program().areas.at(static_cast<size_t>(item.area));
}

bool Package::set_checked(const AreaItem& item, bool checked) {
  Interpreter& in = *defs_.at(static_cast<size_t>(item.def)).program;
  in.set_checked(item.area, checked);
  // The interpreter may leave the mark unchanged, so the result is read back from the area.
  return area_of(item).checked != 0;
}

std::optional<AreaItem> Package::add_custom_area(const AskFullName& ask, const RandomWord& random) {
  int32_t def = -1;
  // Matches User.Def by path compared case-blind; with several matches the last one wins.
  for (size_t d = 0; d < defs_.size(); ++d)
    if (upper(defs_[d].path) == upper(user_path_)) def = static_cast<int32_t>(d);
  bool made = false;
  if (def < 0) {
    // No User.Def is loaded yet: an empty interpreter is added for it, with the package's loader.
    defs_.push_back({std::make_unique<Interpreter>("."), user_path_});
    defs_.back().program->set_library_loader(&library_loader());
    def = static_cast<int32_t>(defs_.size()) - 1;
    made = true;
  }
  Interpreter& in = *defs_[static_cast<size_t>(def)].program;
  const int32_t area = new_user_area(in.program(), ask, random);
  // A negative index means new_user_area was cancelled.
  if (area < 0) {
    // Cancelled: an entry made for nothing goes again.
    if (made) defs_.pop_back();
    return std::nullopt;
  }
  t_area& a = in.program().areas[static_cast<size_t>(area)];
  // The empty filter puts the area under Custom, whose filter is empty.
  a.filter.clear();
  AreaItem item{def, area, a.full_name, user_path_, true};
  in.set_checked(area, true);
  return item;
}

// Only marks the area as removed, so indices held by other AreaItems stay valid. Listing and
// counting skip it.
void Package::remove_custom_area(const AreaItem& item) { area_of(item).removed = 1; }

// Writes each file on its own: a failure is collected and the remaining files are still written.
std::vector<std::string> Package::save_all() const {
  std::vector<std::string> failures;
  for (const DefEntry& d : defs_) {
    try {
      d.program->program().write(d.path, true);
    } catch (const std::exception& e) {
      failures.push_back(d.path + ": " + e.what());
    }
  }
  return failures;
}

int32_t Package::checked_count(const std::set<std::string>& excluded) const {
  int32_t n = 0;
  for (const DefEntry& d : defs_)
    for (const t_area& a : d.program->program().areas) n += a.checked && !a.removed && !excluded_area(a, excluded);
  return n;
}

std::string Package::job_text(const JobOptions& options, const std::set<std::string>& excluded, bool self_destroy) {
  std::set<std::string> excluded_upper;
  for (const std::string& c : excluded) excluded_upper.insert(upper(c));
  // The check marks of excluded categories are cleared for this job only
  // (through the area, as a click would) and put back afterwards, also when
  // writing fails.
  std::vector<std::pair<t_area*, uint8_t>> remembered;
  // Every area's mark is remembered, not only those being cleared, so all of them are put back.
  for (DefEntry& d : defs_) {
    auto& areas = d.program->program().areas;
    for (size_t i = 0; i < areas.size(); ++i) {
      remembered.emplace_back(&areas[i], areas[i].checked);
      if (areas[i].checked && excluded_area(areas[i], excluded_upper))
        d.program->set_checked(static_cast<int32_t>(i), false);
    }
  }
  // The destructor writes back the remembered raw marks, also when check_one_line throws
  // ScriptTextError.
  struct Restore {
    std::vector<std::pair<t_area*, uint8_t>>& marks;
    ~Restore() {
      for (auto& [area, checked] : marks) area->checked = checked;
    }
  } restore{remembered};
  std::ostringstream out;
  for (const DefEntry& d : defs_) {
    bool any = false;
    for (const t_area& a : d.program->program().areas) any = any || (a.checked && !a.removed);
    // A file with no checked area left is written nowhere into the job.
    if (!any) continue;
    // The path stands on a comment line: a line break in it would start a
    // statement of its own.
    check_one_line(d.path);
    // Each file is written as ";$File <path>", then its program, then ".END"; the options follow
    // after all files.
    out << ";$File " << d.path << kScriptEol;
    d.program->program().write_to(out);
    out << ".END" << kScriptEol;
  }
  // An empty Program, used only to write the options in the script's syntax.
  Program block;
  block.options = options;
  block.write_options(out);
  if (self_destroy) out << "SELFDESTROY" << kScriptEol;
  return out.str();
}

std::string describe(const LoadProblem& p) {
  // An untrusted-file problem already carries its full text. Other problems read: the
  // GUARD_DEFFILEERROR text, the path, the GUARD_LINE text, the line number, then the error text.
  if (p.code == kProblemUntrusted) return p.text;
  return guard_text("GUARD_DEFFILEERROR") + " " + p.path + ", " + guard_text("GUARD_LINE") + " " +
         std::to_string(p.line) + ": " + p.text;
}

}  // namespace vp::guard
