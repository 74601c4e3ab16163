// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock_time.h"

#include <ctime>

namespace vp {

// Reads the current calendar time and splits it into local hour, minute and second.
ClockTime local_clock_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // When the time cannot be converted to local time, midnight (every field zero) is returned
  // instead of an error.
  if (::localtime_r(&now, &tm) == nullptr) return {};
  return ClockTime{tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace vp
