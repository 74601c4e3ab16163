// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Privacy Guard without windows, as "purgo /P" runs it: the user's
// definition files brought up to date, loaded with the check marks they
// hold, the packed job written into the data folder as Priv<nnnn>.wjb and
// run by silent, which erases the job file itself at the end.
#include <functional>
#include <string>
#include <vector>

#include "guard/app_list.h"
#include "guard/deffile_sync.h"
#include "guard/guard_preview.h"
#include "guard/package.h"
#include "lang/options.h"

namespace vp::guard {

struct GuardFolders {
  std::string shipped_definitions;  // <share>/deffiles
  std::string data_folder;          // the user's velmar-purgo data folder
  std::string working_definitions() const;  // <data folder>/deffiles
};

// Creates "Priv" + four random digits + ".wjb" in `folder` with `text`,
// drawing again while the name is taken (never replacing a file). The path,
// or empty with the reason in *error.
std::string write_job_file(const std::string& folder, std::string_view kind, const std::string& text,
                           std::string* error, const std::function<uint32_t()>& random = {});

struct GuardRun {
  SyncReport sync;
  std::vector<LoadProblem> problems;  // files left out, each with file and line
  std::string job_path;               // empty when no job was written
  int32_t areas = 0;                  // areas in the job
  int exit_code = -1;                 // silent's; -1 when it was not started
  std::string error;                  // why no job was written or run
  bool bad_input = false;             // the error is the caller's (an area id no area has)
};

struct GuardRunSettings {
  GuardFolders folders;
  JobOptions options;       // from the settings; SELFDESTROY is added here
  std::string silent;       // full path of the silent program
  bool stealth = false;     // "/V": silent runs without windows and questions
  bool synchronize = true;  // bring the working definition files up to date first
  // Exactly these areas (their ids), for this run only; the stored check
  // marks stay. An id no area has stops the run before anything is done.
  bool only_given = false;
  std::vector<std::string> only_areas;
  // Where the application filters look for installed programs (lists and
  // stored check marks only).
  AppListSources app_sources;
  // silent's stages a preview counts with (see guard_preview.h).
  PreviewStages preview_stages;
  // Where silent writes its result for machines.
  std::string result_file;
};

// Runs the Privacy Guard job headless and waits for silent to end. With no
// checked area no job is written and silent is not started (exit_code -1,
// areas 0).
GuardRun run_privacy_guard(const GuardRunSettings& settings);

// What the run would erase, nothing written: the definition files as the
// working folder holds them (the shipped ones when there is none yet; no
// synchronisation), their handlers and library calls in preview mode.
struct GuardPreviewRun {
  std::vector<LoadProblem> problems;
  GuardPreview preview;
  std::string error;
  bool bad_input = false;
};
GuardPreviewRun preview_privacy_guard(const GuardRunSettings& settings);

// What the command-line Privacy Guard tells the user besides silent's own
// output: a synchronisation that stopped, each definition file left out
// (with its file and line), or that nothing is checked.
std::vector<std::string> report_lines(const GuardRun& run);

}  // namespace vp::guard
