// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/units.h"

#include <QLocale>

#include "common/texts.h"
#include "ui/text_fit.h"

namespace vp::ui {

// 1536 bytes is 1.5 in the first unit (kilobytes). 1,572,864 bytes becomes 1536.0, then 1.5,
// giving the MB text. Values of 1024 GB and above stay in GB: 5 TiB gives 5120.0.
QString size_text(uint64_t bytes) {
  static const char* const kUnits[] = {"GENERIC_KBYTE", "GENERIC_MBYTE", "GENERIC_GBYTE"};
  const QLocale locale;
  // Below 1024 the count is whole, with no decimal.
  if (bytes < 1024) return locale.toString(static_cast<qulonglong>(bytes)) + QChar(' ') + from_bytes(silent_text("GENERIC_BYTE"));
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  while (value >= 1024.0 && unit < 2) {
    value /= 1024.0;
    ++unit;
  }
  return locale.toString(value, 'f', 1) + QChar(' ') + from_bytes(silent_text(kUnits[unit]));
}

QString rate_text(uint64_t bytes_per_second) {
  return size_text(bytes_per_second) + QStringLiteral("/s");
}

// 42 s gives "0:42", 725 s gives "12:05" and 3723 s gives "1:02:03". Negative input is clamped, so
// it gives "0:00".
QString duration_text(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t h = seconds / 3600;
  const int64_t m = seconds / 60 % 60;
  const int64_t s = seconds % 60;
  // Minutes are padded to two digits only when an hour field precedes them.
  const QString mm = QString::number(m).rightJustified(h > 0 ? 2 : 1, QChar('0'));
  const QString ss = QString::number(s).rightJustified(2, QChar('0'));
  return h > 0 ? QString::number(h) + QChar(':') + mm + QChar(':') + ss : mm + QChar(':') + ss;
}

}  // namespace vp::ui
