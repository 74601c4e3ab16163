// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/area_targets.h"

#include "lang/normalize.h"
#include "lang/target_describe.h"

namespace vp::dialogs {

std::vector<ListedTarget> listed_targets(const Interpreter& interp, int32_t area) {
  std::vector<ListedTarget> out;
  const Program& p = interp.program();
  if (area < 0 || area > p.last_area()) return out;
  const t_area& a = p.areas[static_cast<size_t>(area)];
  for (int32_t i = 0; i <= a.target_high(); ++i) {
    const t_target& t = a.targets[static_cast<size_t>(i)];
    if (!t.exported || t.removed) continue;
    out.push_back({i, describe_target(p, area, i, interp.builtin_values())});
  }
  return out;
}

int32_t append_user_target(Program& program, int32_t area, const std::string& text) {
  if (area < 0 || area > program.last_area()) return kErrUndefinedArea;
  const size_t targets_before = program.areas[static_cast<size_t>(area)].targets.size();
  // Kept as the reader keeps a line it read: normalized, so that it is
  // written back as a file's own line would be.
  const int32_t line = program.add_line(normalize("USERTARGET  " + text));
  program.lines[static_cast<size_t>(line)].area_index = area;
  const int32_t code = program.parse_user_target(area, line, text);
  if (code != kErrNone) {
    // The line stays a plain record that runs nothing; the area must not
    // keep half a target.
    program.areas[static_cast<size_t>(area)].targets.resize(targets_before);
    program.lines[static_cast<size_t>(line)].kind = kKindNone;
  }
  return code;
}

void remove_target(Program& program, int32_t area, int32_t target) {
  if (area < 0 || area > program.last_area()) return;
  t_area& a = program.areas[static_cast<size_t>(area)];
  if (target < 0 || target > a.target_high()) return;
  a.targets[static_cast<size_t>(target)].removed = 1;
}

}  // namespace vp::dialogs
