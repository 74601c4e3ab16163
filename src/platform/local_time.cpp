// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/local_time.h"

#include <locale.h>
#include <time.h>

namespace vp {

LocalStamp local_stamp(std::time_t when) {
  struct tm parts {};
  if (!::localtime_r(&when, &parts)) return {};
  // The user's LC_TIME, whatever the process locale was set to.
  locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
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

}  // namespace vp
