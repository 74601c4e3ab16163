// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Privacy Guard's areas chosen without a window: listed by their names
// (the ids of the command line), chosen for one run, or their check marks
// stored in the definition files, where the wizard keeps them.
#include <string>
#include <vector>

#include "guard/package.h"

namespace vp::guard {

struct AreaRow {
  std::string id;        // the area's name, upper case
  std::string caption;   // its full name
  std::string category;  // its FILTER value
  bool checked = false;
  bool installed = true;  // the application filter found the program (or the area has none)
};

// Every area of the package that is not removed, in file and area order.
std::vector<AreaRow> area_rows(const Package& package);

// The ids (letter case ignored) no area of the package has.
std::vector<std::string> unknown_area_ids(const Package& package, const std::vector<std::string>& ids);

// Ticks exactly the areas named (as a click does: ticking runs ONCHECK,
// which may refuse) and clears all others, in memory only. The ids whose
// area refused its tick.
std::vector<std::string> choose_only(Package& package, const std::vector<std::string>& ids);

// Ticks `check` and clears `uncheck` (a name in both is cleared), in memory.
// The ids whose area refused its tick.
std::vector<std::string> set_marks(Package& package, const std::vector<std::string>& check,
                                   const std::vector<std::string>& uncheck);

}  // namespace vp::guard
