// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Privacy Guard on the command line without a run: the list of areas,
// stored check marks, and the preview of what a run would erase.
#include <string>
#include <vector>

#include "guard/area_choice.h"
#include "guard/guard_preview.h"
#include "guard/guard_run.h"

namespace vp::purgo {

// silent's own stages for a preview: the erase order, the job refusals and
// identification of the run controller.
guard::PreviewStages silent_preview_stages();

// The preview as purgo prints it: per area its files, folders, bytes and
// store rows (each file and row on a line of its own with `items`), then
// what the run would say and what was not looked at.
std::vector<std::string> preview_lines(const guard::GuardPreview& preview, bool items);

// "purgo /P --list": one line per area, id, check mark, installed, name.
std::vector<std::string> area_list_lines(const std::vector<guard::AreaRow>& rows);

// --list, --check/--uncheck: the working definition files (brought up to
// date first, as a run does), changed and written back for the marks.
// Returns the exit code; lines go to `out`, errors to `err`.
int guard_list(const guard::GuardRunSettings& settings, std::vector<std::string>& out, std::vector<std::string>& err);
int guard_marks(const guard::GuardRunSettings& settings, const std::vector<std::string>& check,
                const std::vector<std::string>& uncheck, std::vector<std::string>& out, std::vector<std::string>& err);

}  // namespace vp::purgo
