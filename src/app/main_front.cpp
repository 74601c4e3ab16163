// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_front.h"

namespace vp::purgo {

bool wants_main_window(const std::vector<std::string>& args, const CommandLine& cl) {
  if (args.empty()) return true;
  if (cl.options_window) return true;
  // A run for machines has nobody at a window.
  if (!cl.json_file.empty()) return false;
  if (cl.keep_hidden || cl.help || cl.version || cl.shell_integration || cl.schedule || cl.privacy_guard_window || cl.kill_stealth)
    return false;
  // The desktop menu entry runs "purgo /X %F": with no file it opens the window.
  if (cl.queue.empty()) return cl.shell_mode;
  return cl.queue.size() == 1 && cl.queue.front() == JobKind::erase_list;
}

}  // namespace vp::purgo
