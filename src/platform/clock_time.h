// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The local wall-clock time of day, for time stamps in status lines.
namespace vp {

struct ClockTime {
  int hour = 0;    // 0..23
  int minute = 0;
  int second = 0;
};

ClockTime local_clock_now();

}  // namespace vp
