// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scheduling priority of this process, in the classes a job can ask for.
// Real-time classes are never used: a runaway eraser must not be able to
// starve the system; the "real-time" request gets the highest nice level.
namespace vp {

enum class PriorityClass { idle, normal, high, realtime };

// IDLE: idle scheduling and nice 19; normal: nice 0; HIGH: nice -10;
// REALTIME: nice -20. Raising needs privileges; false when refused (the
// caller goes on at the priority it has).
bool set_process_priority(PriorityClass priority);

}  // namespace vp
