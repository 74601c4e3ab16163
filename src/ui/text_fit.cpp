// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_fit.h"

#include <QFontMetrics>
#include <QStringDecoder>

namespace vp::ui {

QString from_bytes(const std::string& bytes) {
  // The decoder turns each invalid byte into U+FFFD and keeps the valid
  // sequences around it whole.
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Line breaks of engine texts are CR LF; a window wants one break.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

std::string to_bytes(const QString& text) { return text.toUtf8().toStdString(); }

QString without_mnemonic(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QChar('&')) {
      if (i + 1 < text.size() && text[i + 1] == QChar('&')) out += QChar('&');
      else continue;
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

namespace {

// Cuts at a character boundary: a surrogate pair stays together.
QString cut(const QString& text, qsizetype n) {
  if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate()) --n;
  return text.left(n);
}

}  // namespace

QString fit_caption(const QString& text, const std::function<bool(const QString&)>& fits) {
  if (fits(text)) return text;
  const QString dots = QStringLiteral("...");
  qsizetype lo = 0, hi = text.size();
  while (lo < hi) {  // the longest prefix n with prefix + "..." fitting
    const qsizetype mid = (lo + hi + 1) / 2;
    if (fits(cut(text, mid) + dots)) lo = mid;
    else hi = mid - 1;
  }
  return cut(text, lo) + dots;
}

QString shorten_path(const QString& path, const std::function<bool(const QString&)>& fits) {
  if (fits(path)) return path;
  QChar sep = QChar('/');
  QString head;
  QString rest = path;
  if (path.size() >= 3 && path[1] == QChar(':')) {
    sep = QChar('\\');
    head = path.left(3);
    rest = path.mid(3);
  } else if (path.startsWith(QChar('/'))) {
    head = QStringLiteral("/");
    rest = path.mid(1);
  }
  const QString middle = QStringLiteral("...") + sep;
  for (;;) {
    const qsizetype at = rest.indexOf(sep);
    if (at < 0) break;
    rest = rest.mid(at + 1);
    const QString tried = head + middle + rest;
    if (fits(tried)) return tried;
  }
  // Not even the last name fits: cut it in its middle, so that the label
  // never spills and the end of the name (its extension) stays in sight.
  const QString lead = head + middle;
  const QString dots = QStringLiteral("...");
  if (!fits(lead + dots)) return fit_caption(lead, fits);
  qsizetype lo = 0, hi = rest.size();
  auto tried = [&](qsizetype keep) {
    QString tail = rest.right(keep / 2);
    if (!tail.isEmpty() && tail[0].isLowSurrogate()) tail.remove(0, 1);  // half a pair
    return lead + cut(rest, keep - keep / 2) + dots + tail;
  };
  while (lo < hi) {
    const qsizetype mid = (lo + hi + 1) / 2;
    if (fits(tried(mid))) lo = mid;
    else hi = mid - 1;
  }
  return tried(lo);
}

QString shorten_path(const QString& path, const QFontMetrics& metrics, int width) {
  return shorten_path(path, [&](const QString& t) { return metrics.horizontalAdvance(t) <= width; });
}

QString fit_caption(const QString& text, const QFontMetrics& metrics, int width) {
  return fit_caption(text, [&](const QString& t) { return metrics.horizontalAdvance(t) <= width; });
}

}  // namespace vp::ui
