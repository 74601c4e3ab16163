// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_priority.h"

#include <sched.h>
#include <sys/resource.h>

namespace vp {

bool set_process_priority(PriorityClass priority) {
  int nice_level = 0;
  int policy = SCHED_OTHER;
  switch (priority) {
    case PriorityClass::idle:
      nice_level = 19;
      policy = SCHED_IDLE;
      break;
    case PriorityClass::normal: nice_level = 0; break;
    case PriorityClass::high: nice_level = -10; break;
    case PriorityClass::realtime: nice_level = -20; break;
  }
  sched_param param{};
  param.sched_priority = 0;
  // The policy is set every time, so a process once put on SCHED_IDLE returns to SCHED_OTHER. Both
  // calls run even when the first fails, and the result is true only when both succeed.
  const bool policy_ok = ::sched_setscheduler(0, policy, &param) == 0;
  const bool nice_ok = ::setpriority(PRIO_PROCESS, 0, nice_level) == 0;
  return policy_ok && nice_ok;
}

}  // namespace vp
