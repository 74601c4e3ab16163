// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run's result as JSON, for fleets and scripts that read it instead of
// the log. The layout is fixed by data/schema/silent-result.schema.json.
#include <string>

#include "exec/run_state.h"

namespace vp {

struct RunResultFacts {
  const RunOutcome* outcome = nullptr;  // null: the run ended before any job
  int exit_code = 0;
  bool leftovers_left = false;  // an earlier run's own files could not be removed
};

std::string run_result_json(const RunResultFacts& facts);

}  // namespace vp
