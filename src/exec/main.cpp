// SPDX-License-Identifier: GPL-3.0-or-later
// silent: the execution module.
#include <string>
#include <vector>

#include "exec/autostart_entry.h"
#include "exec/run_hooks.h"
#include "exec/ui/window_hooks.h"
#include "exec/run_once.h"
#include "exec/startup.h"
#include "platform/folders.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  vp::hold_standard_streams();
  vp::ignore_broken_pipes();
  std::vector<std::string> args(argv, argv + argc);
  // Started by the log-on entry: the commands left for this log-on, nothing else.
  if (args.size() == 2 && args[1] == vp::kRunOnceSwitch) return vp::run_once_main();
  vp::StartupEnvironment env;
  env.program_folder = vp::system_folders().program;
  env.current_folder = vp::current_folder();
  vp::WindowRunHooks hooks;
  return vp::run_silent(args, env, hooks);
}
