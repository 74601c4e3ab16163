// SPDX-License-Identifier: GPL-3.0-or-later
// Filter expressions over the installed-application list.
#include <gtest/gtest.h>

#include "guard/app_filter.h"

namespace vp::guard {
namespace {

const TAppList kApps = {
    {{"DisplayName", "Mozilla Firefox"}, {"DesktopId", "firefox-esr.desktop"}},
    {{"Package", "vlc"}, {"DisplayName", "vlc"}, {"Status", "install ok installed"}},
    {{"Package", "it's"}, {"DisplayName", "Quote"}},
};

TEST(AppFilter, TheTableOfCases) {
  struct Case {
    const char* expr;
    FilterVisibility want;
  };
  const Case cases[] = {
      // ":" contains, letter case ignored; "::" equals.
      {"'DisplayName':'firefox'", FilterVisibility::kInstalled},
      {"'displayname' : 'FIREFOX'", FilterVisibility::kInstalled},
      {"'DisplayName'::'firefox'", FilterVisibility::kNotInstalled},
      {"'DisplayName'::'mozilla FIREFOX'", FilterVisibility::kInstalled},
      {"'Package'::'vl'", FilterVisibility::kNotInstalled},
      {"'Package':'vl'", FilterVisibility::kInstalled},
      // An empty text after ":" matches nothing; a name nobody has is false.
      {"'DisplayName':''", FilterVisibility::kNotInstalled},
      {"'Publisher':'a'", FilterVisibility::kNotInstalled},
      // A doubled quote stands for one.
      {"'Package'::'it''s'", FilterVisibility::kInstalled},
      // Left to right, no precedence: (0 & 1) | 1 is true, 1 | 0 & 0 false.
      {"0 & 1 | 1", FilterVisibility::kInstalled},
      {"1 | 0 & 0", FilterVisibility::kNotInstalled},
      {"1 | 'Package'::'none'", FilterVisibility::kInstalled},
      {"('Package'::'none' | 'Package'::'vlc') & 1", FilterVisibility::kInstalled},
      // The pair must be in one application.
      {"'Package'::'vlc' & 'DesktopId':'firefox'", FilterVisibility::kNotInstalled},
      // Text after a whole expression is ignored.
      {"1 x", FilterVisibility::kInstalled},
      {"'Package'::'vlc')", FilterVisibility::kInstalled},
      // Faults: "2".
      {"(1 | 0", FilterVisibility::kUnreadable},
      {"'Package'='vlc'", FilterVisibility::kUnreadable},
      {"'Package':::'vlc'", FilterVisibility::kUnreadable},
      {"'Package'::'vlc", FilterVisibility::kUnreadable},
      {"'Package'::vlc", FilterVisibility::kUnreadable},
      {"", FilterVisibility::kUnreadable},
      {"1 &", FilterVisibility::kUnreadable},
      {"2", FilterVisibility::kUnreadable},
      // A fault after a value that is known already is still found.
      {"1 | (", FilterVisibility::kUnreadable},
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<char>(filter_visibility(c.expr, kApps)), static_cast<char>(c.want)) << c.expr;
}

TEST(AppFilter, EmptyListIsNotInstalledButABrokenFilterStaysBroken) {
  EXPECT_EQ(filter_visibility("'Package'::'vlc'", {}), FilterVisibility::kNotInstalled);
  EXPECT_EQ(filter_visibility("1", {}), FilterVisibility::kNotInstalled);
  EXPECT_EQ(filter_visibility("(1", {}), FilterVisibility::kUnreadable);
}

}  // namespace
}  // namespace vp::guard
