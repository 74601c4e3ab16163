// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wall_clock.h"

#include <time.h>

namespace vp {

int64_t local_wall_seconds_now() {
  time_t now = ::time(nullptr);
  struct tm parts {};
  if (!::localtime_r(&now, &parts)) return static_cast<int64_t>(now);
  return static_cast<int64_t>(now) + parts.tm_gmtoff;
}

bool wall_seconds_of(int year, int month, int day, int hour, int minute, int second, int64_t& out) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60 || year < 1601 || year > 30827)
    return false;
  struct tm parts {};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  out = static_cast<int64_t>(::timegm(&parts));
  return true;
}

}  // namespace vp
