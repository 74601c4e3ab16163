// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// silentctl: shows the status record and status file of a running silent
// and sends it pause, resume and abort.
//
//   silentctl list                         running silent processes of this user
//   silentctl status NAME [--file PATH] [--follow]
//   silentctl pause|resume|abort PID
//
// Exit codes: 0 done, 1 nothing to show or the run could not be reached,
// 2 bad command line.
#include <cstdio>
#include <string>
#include <vector>

#include "exec/status_record.h"

namespace vp {

struct ControlToolIo {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  int follow_interval_ms = 200;
};

// One line for a snapshot of the status record.
std::string describe_status(const StatusSnapshot& snapshot);

// args without the program name.
int control_tool_main(const std::vector<std::string>& args, const ControlToolIo& io = {});

}  // namespace vp
