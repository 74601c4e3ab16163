// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard/guard_run.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "guard/area_choice.h"
#include "guard/guard_texts.h"
#include "lang/normalize.h"
#include "platform/durable_file.h"
#include "platform/entropy.h"
#include "platform/process.h"

namespace vp::guard {

namespace sfs = std::filesystem;

namespace {

// The draw write_job_file uses when it is given no `random` function: one 32-bit word filled by
// os_entropy, starting from zero.
uint32_t entropy_word() {
  uint32_t w = 0;
  os_entropy(&w, sizeof w);
  return w;
}

// Only the first "%s" is replaced, and a pattern without one comes back unchanged; for example
// "The area %s refused" with "a, b" gives "The area a, b refused".
std::string with_value(std::string pattern, const std::string& value) {
  const auto at = pattern.find("%s");
  return at == std::string::npos ? pattern : pattern.replace(at, 2, value);
}

// Chooses exactly `ids`; false with the reason when one names no area or
// an area refuses its tick.
bool only_these(Package& package, const std::vector<std::string>& ids, std::string& error) {
  // Joins the ids for the message with ", ", so {"x", "y"} gives "x, y".
  auto joined = [](const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& x : v) out += (out.empty() ? "" : ", ") + x;
    return out;
  };
  // Unknown ids are checked before choose_only is called, so a mistyped id fails the choice before
  // any tick is touched.
  if (const auto unknown = unknown_area_ids(package, ids); !unknown.empty()) {
    error = with_value(guard_text("GUARD_UNKNOWN_AREA"), joined(unknown));
    return false;
  }
  if (const auto refused = choose_only(package, ids); !refused.empty()) {
    error = with_value(guard_text("GUARD_AREA_REFUSED"), joined(refused));
    return false;
  }
  return true;
}

}  // namespace

// Loads the working folder, or the shipped folder when the working one is unknown or not a
// directory. No synchronisation is run here.
GuardPreviewRun preview_privacy_guard(const GuardRunSettings& s) {
  GuardPreviewRun run;
  std::string folder = s.folders.working_definitions();
  std::error_code ec;
  if (folder.empty() || !sfs::is_directory(folder, ec)) folder = s.folders.shipped_definitions;
  Package package;
  GuardPreview calls;  // what the handlers' library calls did not do while loading
  package.set_preview(PreviewCalls{[&calls](const std::string& l, const std::string& f) { calls.refused.push_back(l + "." + f); }, {}});
  // The third argument, true, runs the ONCREATE handlers, so they already run in preview mode
  // here.
  run.problems = package.load(folder, nullptr, true);
  if (s.only_given && !only_these(package, s.only_areas, run.error)) {
    run.bad_input = true;
    return run;
  }
  run.preview = preview_package(package, s.options, {}, s.preview_stages);
  // Calls refused while loading are put in front of those refused while the job ran, in the order
  // they happened.
  run.preview.refused.insert(run.preview.refused.begin(), calls.refused.begin(), calls.refused.end());
  return run;
}

std::string GuardFolders::working_definitions() const {
  // Empty when the data folder is unknown, and run_privacy_guard stops on that.
  return data_folder.empty() ? std::string() : (sfs::path(data_folder) / "deffiles").string();
}

std::string write_job_file(const std::string& folder, std::string_view kind, const std::string& text,
                           std::string* error, const std::function<uint32_t()>& random) {
  // Ten thousand names; a folder where a hundred draws all meet a taken
  // name is full of left-over jobs, and drawing on would not help.
  constexpr int kDraws = 100;
  // Holds the last code from create_file_durably, so the error message can name it after the loop.
  int last = 0;
  for (int i = 0; i < kDraws; ++i) {
    const uint32_t r = random ? random() : entropy_word();
    char digits[8];
    // r % 10000 printed with %04u always gives four digits with leading zeros: r = 123456789 gives
    // "6789", and r = 42 gives "0042". The buffer of 8 holds the four digits and the terminator.
    std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(r % 10000u));
    const std::string path = (sfs::path(folder) / (std::string(kind) + digits + ".wjb")).string();
    // The file is asked for with mode 0600 (owner read and write only). A result of 0 is taken as
    // created.
    last = create_file_durably(path, text, 0600);
    if (last == 0) return path;
    // EEXIST means the name is taken, so another name is drawn. Any other error would not be cured
    // by a new name, so drawing stops.
    if (last != EEXIST) break;
  }
  // After a hundred taken names `last` is EEXIST, and the message names that error.
  if (error) *error = "cannot create a job file in " + folder + ": " + std::make_error_code(std::errc(last)).message();
  return {};
}

GuardRun run_privacy_guard(const GuardRunSettings& s) {
  GuardRun run;
  const std::string working = s.folders.working_definitions();
  // Without a data folder there is nothing to synchronise or load, and no place for the job file.
  if (working.empty()) {
    run.error = "the data folder is unknown";
    return run;
  }
  // A synchronisation that stops early leaves the files as far as it got;
  // the job runs with what the folder holds, as at every start.
  if (s.synchronize) run.sync = synchronize_definition_files(s.folders.shipped_definitions, working);
  Package package;
  // Loaded only after synchronisation, from the working folder, with the ONCREATE handlers run.
  run.problems = package.load(working, nullptr, true);
  if (s.only_given) {
    if (!only_these(package, s.only_areas, run.error)) {
      run.bad_input = true;
      return run;
    }
  }
  // The empty set excludes no category, so every checked area that is not removed counts.
  run.areas = package.checked_count({});
  // Nothing checked: no job file is written and silent is not started, so exit_code stays -1.
  // report_lines tells the user.
  if (run.areas == 0) return run;
  std::string text;
  try {
    // true appends SELFDESTROY, which makes silent erase the job file at the end.
    text = package.job_text(s.options, {}, true);
  } catch (const ScriptTextError& e) {
    run.error = std::string("a definition file path cannot be written into a job: ") + e.what();
    return run;
  }
  // On failure write_job_file has already set run.error, and the empty path stops the run.
  run.job_path = write_job_file(s.folders.data_folder, "Priv", text, &run.error);
  if (run.job_path.empty()) return run;
  std::vector<std::string> args = {"silent", run.job_path};
  if (s.stealth) args.push_back("/V");
  if (!s.result_file.empty()) args.push_back("JSONFILE:" + s.result_file);
  ChildProcess child;
  // When start fails, the reason is in run.error and exit_code stays -1.
  if (!child.start(s.silent, args, &run.error)) return run;
  run.exit_code = child.wait();
  return run;
}

std::vector<std::string> report_lines(const GuardRun& run) {
  std::vector<std::string> out;
  if (!run.sync.error.empty()) out.push_back(guard_text("GUARD_SYNCSTOPPED") + " " + run.sync.error);
  for (const LoadProblem& p : run.problems) out.push_back(describe(p));
  // "Nothing checked" is told only when no error explains areas being 0; a bad area id also leaves
  // areas at 0.
  if (run.areas == 0 && run.error.empty()) out.push_back(guard_text("GUARD_NOTHINGCHECKED"));
  if (!run.error.empty()) out.push_back(run.error);
  return out;
}

}  // namespace vp::guard
