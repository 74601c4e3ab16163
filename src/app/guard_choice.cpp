// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/guard_choice.h"

#include <algorithm>

#include "app/exit_codes.h"
#include "app/purgo_texts.h"
#include "exec/console_text.h"
#include "exec/run_erase.h"
#include "exec/target_guard.h"
#include "guard/guard_texts.h"

namespace vp::purgo {

namespace {

std::string n(uint64_t v) { return std::to_string(v); }

// "1 file", "3 files": the count in the words its number takes.
std::string counted(uint64_t v, const char* one, const char* many) {
  // Only exactly 1 takes the singular key; 0 takes the plural key with its number filled in.
  return v == 1 ? text(one) : fill(text(many), {n(v)});
}

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  // ", " goes between the items and never before the first.
  for (const std::string& x : v) out += (out.empty() ? "" : ", ") + x;
  return out;
}

}  // namespace

guard::PreviewStages silent_preview_stages() {
  guard::PreviewStages s;
  // The lambdas adapt group_for_erasing and job_refusal_texts to the stage callbacks;
  // identify_for_preview is passed directly.
  s.order = [](const eitemlist& list) { return group_for_erasing(list); };
  s.refusals = [](const eitemlist& list) { return job_refusal_texts(list); };
  s.identify = identify_for_preview;
  return s;
}

std::vector<std::string> preview_lines(const guard::GuardPreview& p, bool items) {
  std::vector<std::string> out;
  // An error replaces the whole preview: that single line is all that is returned.
  if (!p.error.empty()) {
    out.push_back(p.error);
    return out;
  }
  out.push_back(text("GUARD_PREVIEW_HEAD"));
  // The totals are summed over all areas for the final line; row counts are summed signed, then
  // cast for counted.
  uint64_t files = 0, folders = 0, bytes = 0;
  int64_t rows = 0;
  for (const guard::AreaPreview& a : p.areas) {
    files += a.files.size();
    folders += a.folders.size();
    bytes += a.bytes();
    rows += a.row_count();
    out.push_back(fill(text("GUARD_PREVIEW_AREA"),
                       {a.name, a.caption, counted(a.files.size(), "GUARD_COUNT_FILE", "GUARD_COUNT_FILES"),
                        counted(a.folders.size(), "GUARD_COUNT_FOLDER", "GUARD_COUNT_FOLDERS"), byte_size_text(a.bytes()),
                        counted(static_cast<uint64_t>(a.row_count()), "GUARD_COUNT_ROW", "GUARD_COUNT_ROWS")}));
    for (const guard::PreviewRows& r : a.rows)
      // The count after the words: "1 cookies" would need the word's singular,
      // which only the helper library that names the rows knows.
      out.push_back("  " + fill(text("GUARD_PREVIEW_ROWS"), {r.what, r.key, r.store, n(static_cast<uint64_t>(r.count))}));
    // The store-row lines come before this test, so they are printed with or without `items`;
    // files, folders and other entries are printed only with it.
    if (!items) continue;
    for (const guard::PreviewFile& f : a.files) out.push_back("  " + fill(text("GUARD_PREVIEW_FILE"), {f.path, byte_size_text(f.bytes)}));
    for (const std::string& f : a.folders) out.push_back("  " + fill(text("GUARD_PREVIEW_FOLDER"), {f}));
    for (const std::string& o : a.others) out.push_back("  " + fill(text("GUARD_PREVIEW_OTHER"), {o}));
  }
  // The area count is areas.size(), so an area that found nothing is still counted.
  out.push_back(fill(text("GUARD_PREVIEW_TOTAL"),
                     {counted(p.areas.size(), "GUARD_COUNT_AREA", "GUARD_COUNT_AREAS"),
                      counted(files, "GUARD_COUNT_FILE", "GUARD_COUNT_FILES"),
                      counted(folders, "GUARD_COUNT_FOLDER", "GUARD_COUNT_FOLDERS"), byte_size_text(bytes),
                      counted(static_cast<uint64_t>(rows), "GUARD_COUNT_ROW", "GUARD_COUNT_ROWS")}));
  // After the total come, in this order, what the run would say, the problems, the refusals and
  // the job refusal.
  for (const std::string& t : p.told) out.push_back(fill(text("GUARD_PREVIEW_TOLD"), {t}));
  for (const std::string& t : p.problems) out.push_back(fill(text("GUARD_PREVIEW_PROBLEM"), {t}));
  for (const std::string& t : p.refused) out.push_back(fill(text("GUARD_PREVIEW_REFUSED"), {t}));
  if (p.job_refused) out.push_back(text("GUARD_PREVIEW_JOBREFUSED"));
  return out;
}

std::vector<std::string> area_list_lines(const std::vector<guard::AreaRow>& rows) {
  std::vector<std::string> out;
  // The ID column is at least 2 wide and grows to the longest id: ids "a" and "cookies" make it 7.
  std::size_t width = 2;
  for (const auto& r : rows) width = std::max(width, r.id.size());
  auto pad = [](std::string s, std::size_t w) {
    if (s.size() < w) s.append(w - s.size(), ' ');
    return s;
  };
  const std::string yes = text("GUARD_LIST_YES"), no = text("GUARD_LIST_NO");
  const std::string h_checked = text("GUARD_LIST_CHECKED"), h_installed = text("GUARD_LIST_INSTALLED");
  // Each mark column is as wide as the longest of its header and the yes and no words, so the
  // columns line up in any language.
  const std::size_t wc = std::max({h_checked.size(), yes.size(), no.size()});
  const std::size_t wi = std::max({h_installed.size(), yes.size(), no.size()});
  out.push_back(pad(text("GUARD_LIST_ID"), width) + "  " + pad(h_checked, wc) + "  " + pad(h_installed, wi) + "  " +
                text("GUARD_LIST_NAME"));
  for (const auto& r : rows)
    out.push_back(pad(r.id, width) + "  " + pad(r.checked ? yes : no, wc) + "  " + pad(r.installed ? yes : no, wi) +
                  "  " + r.caption);
  return out;
}

namespace {

// Loads the working definition files as the window does (brought up to
// date, the application filters applied).
std::vector<guard::LoadProblem> load_catalog(const guard::GuardRunSettings& s, guard::Package& package,
                                             std::vector<std::string>& err) {
  // A failed synchronization is reported, but loading goes on with what the working folder holds.
  if (s.synchronize) {
    const guard::SyncReport sync = guard::synchronize_definition_files(s.folders.shipped_definitions, s.folders.working_definitions());
    if (!sync.error.empty()) err.push_back(guard::guard_text("GUARD_SYNCSTOPPED") + " " + sync.error);
  }
  const guard::TAppList apps = guard::build_app_list(s.app_sources);
  auto problems = package.load(s.folders.working_definitions(), &apps, true);
  for (const auto& p : problems) err.push_back(guard::describe(p));
  return problems;
}

}  // namespace

int guard_list(const guard::GuardRunSettings& s, std::vector<std::string>& out, std::vector<std::string>& err) {
  guard::Package package;
  // Load problems are reported in err but never change the exit code.
  load_catalog(s, package, err);
  out = area_list_lines(guard::area_rows(package));
  return kExitOk;
}

int guard_marks(const guard::GuardRunSettings& s, const std::vector<std::string>& check,
                const std::vector<std::string>& uncheck, std::vector<std::string>& out, std::vector<std::string>& err) {
  guard::Package package;
  load_catalog(s, package, err);
  std::vector<std::string> all = check;
  all.insert(all.end(), uncheck.begin(), uncheck.end());
  // The check and uncheck ids are validated together before anything changes; any unknown id ends
  // the call with kExitBadInput, and nothing is set or saved.
  if (const auto unknown = guard::unknown_area_ids(package, all); !unknown.empty()) {
    err.push_back(fill(text("CL_GUARD_UNKNOWN_AREA"), {joined(unknown)}));
    return kExitBadInput;
  }
  const auto refused = guard::set_marks(package, check, uncheck);
  // The files are saved even when some marks were refused, so the accepted marks are kept.
  const auto failed = package.save_all();
  for (const std::string& f : failed) err.push_back(fill(text("GUARD_MARKS_NOT_WRITTEN"), {f}));
  for (const std::string& r : refused) err.push_back(fill(text("GUARD_MARK_REFUSED"), {r}));
  for (const auto& row : guard::area_rows(package)) {
    // Only the areas named on the command line are reported, each with its state after set_marks.
    const bool named = std::find(all.begin(), all.end(), row.id) != all.end();
    if (named) out.push_back(fill(text(row.checked ? "GUARD_MARK_CHECKED" : "GUARD_MARK_UNCHECKED"), {row.id}));
  }
  // A write failure outranks refused marks: kExitStore is returned before kExitBadInput is
  // considered.
  if (!failed.empty()) return kExitStore;
  return refused.empty() ? kExitOk : kExitBadInput;
}

}  // namespace vp::purgo
