// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The local wall clock as a count of seconds: what a clock on the wall
// shows now, written as if it were UTC. Windows file formats that keep
// local times (and the readings of them that compare a stored time with
// the local clock) use it.
#include <cstdint>

namespace vp {

int64_t local_wall_seconds_now();

// Seconds of a local calendar time (year, month 1..12, ...), counted the
// same way; nothing when the fields are out of range.
bool wall_seconds_of(int year, int month, int day, int hour, int minute, int second, int64_t& out);

}  // namespace vp
