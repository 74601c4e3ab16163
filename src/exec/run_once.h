// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "silent --run-once", started by the autostart entry at log-on: runs every
// command listed under the RunOnce key once. Each value is deleted before its
// command runs, so a command that fails or hangs is not run at every log-on;
// a command that wants to run again registers itself anew.
#include <functional>
#include <string>
#include <vector>

namespace vp {

class Registry;

// Runs the commands `run` (an argument list, the first one the program) in
// the order the key lists them; returns how many were started.
int run_once_commands(Registry& registry, const std::string& silent_path,
                      const std::function<void(const std::vector<std::string>&)>& run);

// The mode itself: the process's registry store, each command started by
// its argument list (never a shell) and waited for. Exit code 0.
int run_once_main();

}  // namespace vp
