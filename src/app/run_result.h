// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// purgo's result for machines (--json=FILE): its exit code, what it said,
// and per job silent's own result. The layout is fixed by
// data/schema/purgo-result.schema.json.
#include <string>
#include <vector>

#include "app/command_line.h"

namespace vp::purgo {

struct JobResult {
  JobKind kind = JobKind::erase_list;
  int exit_code = 0;
  // Started hidden (/V) and not waited for: silent's result is not known.
  bool detached = false;
  // silent's result document as it wrote it; empty when silent never ran
  // or wrote none.
  std::string silent_json;
};

struct PurgoResult {
  int exit_code = 0;
  std::vector<std::string> messages;
  std::vector<JobResult> jobs;
};

std::string purgo_result_json(const PurgoResult& result);

// silent's result as it may stand inside purgo's: one whole JSON object as
// written at the end of its run, else "" (a file cut short, or not silent's).
std::string usable_silent_result(std::string text);

}  // namespace vp::purgo
