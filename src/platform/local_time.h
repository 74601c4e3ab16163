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

}  // namespace vp
