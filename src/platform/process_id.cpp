// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_id.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vp {

long current_process_id() { return static_cast<long>(::getpid()); }

bool process_exists(long pid) {
  if (pid <= 0) return false;
  // Signal 0 only checks. EPERM means the process exists but may not be signalled, so it counts as
  // running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace vp
