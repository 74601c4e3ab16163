// SPDX-License-Identifier: GPL-3.0-or-later
// Fitting engine texts into labels: path shortening by whole folders, cuts by
// characters, names that are not valid UTF-8.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>

#include "qt_app.h"
#include "ui/text_fit.h"

namespace vp::ui {
namespace {

// A width test counting characters, so the expected texts are exact.
std::function<bool(const QString&)> chars(int n) {
  return [n](const QString& t) { return t.size() <= n; };
}

TEST(TextFit, PathsLoseLeadingFoldersOneByOne) {
  struct Case {
    const char* path;
    int width;
    const char* shown;
  };
  const Case cases[] = {
      {"C:\\alpha\\beta\\gamma\\delta\\file.txt", 40, "C:\\alpha\\beta\\gamma\\delta\\file.txt"},
      {"C:\\alpha\\beta\\gamma\\delta\\file.txt", 33, "C:\\...\\beta\\gamma\\delta\\file.txt"},
      {"C:\\alpha\\beta\\gamma\\delta\\file.txt", 31, "C:\\...\\gamma\\delta\\file.txt"},
      {"C:\\alpha\\beta\\gamma\\delta\\file.txt", 26, "C:\\...\\delta\\file.txt"},
      {"C:\\alpha\\beta\\gamma\\delta\\file.txt", 20, "C:\\...\\file.txt"},
      {"/alpha/beta/gamma/delta/file.txt", 31, "/.../beta/gamma/delta/file.txt"},
      {"/alpha/beta/gamma/delta/file.txt", 25, "/.../gamma/delta/file.txt"},
      {"/alpha/beta/gamma/delta/file.txt", 13, "/.../file.txt"},
      {"/alpha/beta/gamma/delta/file.txt", 12, "/.../fi...xt"},
      // Not even the name fits: it is cut in its middle, never left to
      // spill over, and its extension stays.
      {"/srv/data/averyveryverylongname.bin", 16, "/.../aver....bin"},
  };
  for (const Case& c : cases) {
    const QString shown = shorten_path(QString::fromUtf8(c.path), chars(c.width));
    EXPECT_EQ(shown.toStdString(), std::string(c.shown)) << c.path << " in " << c.width;
    EXPECT_LE(shown.size(), std::max<qsizetype>(c.width, 0));
  }
}

TEST(TextFit, InvalidUtf8IsShownAndNeverCutInsideASequence) {
  // "caf\xC3\xA9" is valid; \xFF and a lone \xC3 are not.
  const std::string bytes = std::string("/srv/caf\xC3\xA9-\xFF-x\xC3", 15) + "/" + std::string(200, 'n');
  const QString text = from_bytes(bytes);
  EXPECT_TRUE(text.contains(QChar(0x00E9)));
  EXPECT_EQ(text.count(QChar(0xFFFD)), 2);
  for (int width = 5; width < 60; ++width) {
    const QString shown = shorten_path(text, chars(width));
    EXPECT_LE(shown.size(), width);
    // Whatever was cut, the text is still valid: it converts back to UTF-8
    // and decodes to the same characters.
    EXPECT_EQ(from_bytes(to_bytes(shown)), shown);
  }
  // A character outside the basic plane stays whole: no lone surrogate.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
  for (int width = 3; width < 9; ++width) {
    const QString cut = fit_caption(emoji, chars(width));
    for (qsizetype i = 0; i < cut.size(); ++i) {
      if (cut[i].isHighSurrogate()) EXPECT_TRUE(i + 1 < cut.size() && cut[i + 1].isLowSurrogate()) << width;
      if (cut[i].isLowSurrogate()) EXPECT_TRUE(i > 0 && cut[i - 1].isHighSurrogate()) << width;
    }
  }
}

TEST(TextFit, A4000BytePathFitsItsLabel) {
  test::qt_app();
  QLabel label;
  label.resize(300, 20);
  std::string path;
  while (path.size() < 4000) path += "/folder" + std::to_string(path.size());
  const QString shown = shorten_path(from_bytes(path), label.fontMetrics(), 300);
  EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), 300);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("/.../")));
  EXPECT_TRUE(from_bytes(path).endsWith(shown.mid(5)));
}

TEST(TextFit, CaptionsGetDotsAfterTheLongestFittingPrefix) {
  EXPECT_EQ(fit_caption(QStringLiteral("Wiped files:"), chars(20)).toStdString(), "Wiped files:");
  EXPECT_EQ(fit_caption(QStringLiteral("Wiped registry entries:"), chars(10)).toStdString(), "Wiped r...");
  EXPECT_EQ(without_mnemonic(QStringLiteral("Yes to &All && more")).toStdString(), "Yes to All & more");
}

}  // namespace
}  // namespace vp::ui
