// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The job options that erasing reads, taken from a job's option block.
#include <optional>
#include <string>

#include "wipe/erase_run.h"

namespace vp {

struct JobOptions;

// Empty when EXCLUDE holds a mask that does not parse (`bad_mask` names it):
// the job must not erase anything then, or the files it protects would go.
std::optional<EraseSettings> settings_from_options(const JobOptions& o, std::string* bad_mask = nullptr);

}  // namespace vp
