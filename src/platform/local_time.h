// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The local date and time as the user's locale writes them (short date,
// long time), for logs and reports.
#include <ctime>
#include <string>

namespace vp {

struct LocalStamp {
  std::string date;
  std::string time;
};

LocalStamp local_stamp(std::time_t when);
LocalStamp local_stamp_now();

// "2026-12-14T03:13:29+01:00": local time with its offset from UTC, for
// records read by programs and by people in other time zones.
std::string iso8601_local(std::time_t when);
std::string iso8601_now();

}  // namespace vp
