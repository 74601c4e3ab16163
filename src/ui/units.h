// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way every window writes sizes, rates and durations: whole bytes
// below a kilobyte, then KB, MB and GB with one decimal, the decimal
// mark and times of the user's locale.
#include <QString>
#include <cstdint>

namespace vp::ui {

// "17 Byte", "1.5 MB" (German: "1,5 MB"); units from the string table.
QString size_text(uint64_t bytes);
// "412 MB/s".
QString rate_text(uint64_t bytes_per_second);
// "0:42", "12:05", "1:02:03": minutes and seconds, hours when there are any.
QString duration_text(int64_t seconds);

}  // namespace vp::ui
