// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The targets an area's editors list and change: the exported ones that are
// not removed, each by its description, user targets added as USERTARGET
// lines of the area, and targets removed by mark.
#include <cstdint>
#include <string>
#include <vector>

#include "lang/interp.h"

namespace vp::dialogs {

struct ListedTarget {
  int32_t target = -1;  // index in the area's targets
  std::string text;     // its description
};

std::vector<ListedTarget> listed_targets(const Interpreter& interp, int32_t area);

// Appends "USERTARGET " + `text` as a line of the program and reads it as a
// user target of `area`. Returns the reader's code (0: the new target is the
// area's last one); on failure the area gets no target.
int32_t append_user_target(Program& program, int32_t area, const std::string& text);

// Marks the target removed: it is no longer listed, run nor written.
void remove_target(Program& program, int32_t area, int32_t target);

}  // namespace vp::dialogs
