// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/local_time.h"

#include <locale.h>
#include <time.h>

namespace vp {

LocalStamp local_stamp(std::time_t when) {
  struct tm parts {};
  // A time that localtime_r cannot convert gives an empty date and time.
  if (!::localtime_r(&when, &parts)) return {};
  // The user's LC_TIME, whatever the process locale was set to.
  locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  // The "C" locale is used when the user's cannot be loaded; if neither loads, both strings stay
  // empty.
  if (!loc) loc = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  char date[128] = {};
  char time[128] = {};
  if (loc) {
    ::strftime_l(date, sizeof date, "%x", &parts, loc);
    ::strftime_l(time, sizeof time, "%X", &parts, loc);
    ::freelocale(loc);
  }
  return {date, time};
}

LocalStamp local_stamp_now() { return local_stamp(std::time(nullptr)); }

std::string iso8601_local(std::time_t when) {
  struct tm parts {};
  if (!::localtime_r(&when, &parts)) return {};
  char buf[64] = {};
  // strftime returns 0 when the text does not fit, and that gives an empty string.
  if (::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &parts) == 0) return {};
  std::string s = buf;
  // strftime gives "+0100"; ISO 8601's extended form has "+01:00".
  if (s.size() >= 5 && (s[s.size() - 5] == '+' || s[s.size() - 5] == '-')) s.insert(s.size() - 2, ":");
  return s;
}

std::string iso8601_now() { return iso8601_local(std::time(nullptr)); }

}  // namespace vp
