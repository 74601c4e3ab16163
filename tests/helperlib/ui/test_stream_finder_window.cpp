// SPDX-License-Identifier: GPL-3.0-or-later
// The stream finder window: through ADS_FINDER_SHOW (rows from the settings,
// keyboard, OK and Cancel, the list kept either way) and as a class (the
// search over a folder with named streams, and its Stop).
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>

#include "helperlib/ads_settings.h"
#include "helperlib/ui/stream_finder_window.h"
#include "helperlib/ui/window_test_support.h"
#include "support/temp_dir.h"
#include "wipe/streams.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;

// Entries are written as checked, path, stream count and names; both start unchecked, and the
// second carries two names in one comma-separated string.
helper::AdsSettings two_files() {
  helper::AdsSettings s;
  s.entries.push_back({false, "/srv/data/report.ods", 1, "Zone.Identifier"});
  s.entries.push_back({false, "/srv/data/photo.jpg", 2, "thumb, comment"});
  return s;
}

TEST(StreamFinderWindow, RowsFromTheSettingsAndOkKeepsTheChoice) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  dll.call("ADS_FINDER_SETUP", {std::string(1, '\0')});
  QString title, intro;
  QStringList headers, mnemonic_texts;
  int rows = -1;
  bool list_has_focus = false;
  // Window of the library, found by object name; the checks run after ADS_FINDER_SHOW returns.
  test::when_shown("TAlternateDataStreamRemover", [&](QWidget* w) {
    title = w->windowTitle();
    intro = w->findChild<QLabel*>("intro")->text();
    auto* list = w->findChild<QTreeWidget*>("files");
    rows = list->topLevelItemCount();
    for (int c = 0; c < list->columnCount(); ++c) headers << list->headerItem()->text(c);
    list_has_focus = w->focusWidget() == list;
    for (const char* n : {"keep", "search", "ok", "cancel"}) {
      // QAbstractButton covers both the push buttons and the keep check box; a missing one is
      // skipped, which the size check of four later catches.
      if (auto* b = w->findChild<QAbstractButton*>(n)) mnemonic_texts << b->text();
    }
    // Space checks the current (first) row; Alt+K the keep box.
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(w->findChild<QCheckBox*>("keep"), Qt::Key_Space);
    // OK makes ADS_FINDER_SHOW answer "OK".
    QTest::mouseClick(w->findChild<QPushButton*>("ok"), Qt::LeftButton);
  });
  EXPECT_EQ(dll.call("ADS_FINDER_SHOW", {helper::write_ads_settings(two_files())}), "OK");
  EXPECT_EQ(title, test::helper_qtext("DLL_ADS_CAPTION"));
  EXPECT_EQ(intro, test::helper_qtext("DLL_ADS_THEFOLLOWING"));
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(headers, QStringList({test::helper_qtext("DLL_ADS_LST0"), test::helper_qtext("DLL_ADS_LST1"),
                                  test::helper_qtext("DLL_ADS_LST2")}));
  EXPECT_TRUE(list_has_focus);
  ASSERT_EQ(mnemonic_texts.size(), 4);
  // mnemonics_of keeps each letter once, so four means the four texts have four different letters.
  EXPECT_EQ(test::mnemonics_of(mnemonic_texts).size(), 4) << mnemonic_texts.join("|").toStdString();

  helper::AdsSettings saved;
  // ADS_FINDER_SAVE gives back the list as the window left it: keep set, first row checked, second
  // unchecked, names unchanged.
  helper::read_ads_settings(dll.call("ADS_FINDER_SAVE", {}), saved);
  EXPECT_TRUE(saved.keep);
  ASSERT_EQ(saved.entries.size(), 2u);
  EXPECT_TRUE(saved.entries[0].checked);
  EXPECT_FALSE(saved.entries[1].checked);
  EXPECT_EQ(saved.entries[1].names, "thumb, comment");
}

TEST(StreamFinderWindow, CancelAnswersCancelAndTheListKeepsWhatTheUserDid) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  test::when_shown("TAlternateDataStreamRemover", [&](QWidget* w) {
    auto* list = w->findChild<QTreeWidget*>("files");
    // Row 1 is made current so Space toggles the second row, not the first.
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  // Escape answers "CANCEL", yet the toggle made before it is still in the saved list: cancelling
  // does not undo the checks.
  EXPECT_EQ(dll.call("ADS_FINDER_SHOW", {helper::write_ads_settings(two_files())}), "CANCEL");
  helper::AdsSettings saved;
  helper::read_ads_settings(dll.call("ADS_FINDER_SAVE", {}), saved);
  ASSERT_EQ(saved.entries.size(), 2u);
  EXPECT_FALSE(saved.entries[0].checked);
  EXPECT_TRUE(saved.entries[1].checked);
}

TEST(StreamFinderWindow, AltLetterReachesTheKeepBox) {
  test::qt_app();
  helper::AdsSettings s = two_files();
  // Built directly, with a folder source that returns no folders; the window writes its keep flag
  // into s itself.
  helper::StreamFinderWindow w(s, [] { return std::vector<std::string>{}; });
  w.show();
  w.activateWindow();
  // Shortcuts are resolved only for the active window, so the test waits for activation before
  // sending keys.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const QString letter = ui::mnemonic_of(w.keep_box()->text());
  ASSERT_FALSE(letter.isEmpty());
  // Through the window system, where shortcuts are resolved.
  QTest::keyClick(w.windowHandle(), Qt::Key(Qt::Key_A + (letter[0].toLatin1() - 'a')), Qt::AltModifier);
  // A button's shortcut clicks it with a short animation: wait for it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return s.keep; }));
  // The shortcut also moves the focus to the keep box.
  EXPECT_TRUE(w.keep_box()->hasFocus());
}

// Files with named streams in a folder of our own; none when the file
// system or the stream library cannot give them.
struct StreamFolder {
  // plain.txt gets no attribute, tagged.txt one, sub/two.txt two; each file holds "data".
  test_support::TempDir tmp{"vp-dll-adswin"};
  bool usable = false;
  StreamFolder() {
    sfs::create_directories(tmp.path / "sub");
    for (const char* f : {"plain.txt", "tagged.txt", "sub/two.txt"}) std::ofstream(tmp.path / f) << "data";
    // Short-circuit: once one setxattr fails the rest are not tried, and usable stays false; the
    // stream library must also report itself stream-aware.
    usable = ::setxattr((tmp.path / "tagged.txt").c_str(), "user.Zone.Identifier", "3", 1, 0) == 0 &&
             ::setxattr((tmp.path / "sub/two.txt").c_str(), "user.a", "1", 1, 0) == 0 &&
             ::setxattr((tmp.path / "sub/two.txt").c_str(), "user.b", "2", 1, 0) == 0 &&
             process_stream_lister().stream_aware();
  }
};

// Before any search the intro asks the user to click; after it, plain.txt is left out, so two
// files remain, all unchecked.
TEST(StreamFinderWindow, SearchListsTheFilesWithStreamsUnchecked) {
  test::qt_app();
  StreamFolder f;
  if (!f.usable) GTEST_SKIP() << "no user attributes in " << f.tmp.path << " or no stream library";
  helper::AdsSettings s;
  helper::StreamFinderWindow w(s, [&] { return std::vector<std::string>{f.tmp.path.string()}; });
  EXPECT_EQ(w.intro_label()->text(), test::helper_qtext("DLL_ADS_CLICKTO"));
  bool search_window_seen = false;
  test::when_shown("SearchWindow", [&](QWidget* sw) {
    search_window_seen = sw->windowTitle() == test::helper_qtext("DLL_ADS_FIND_CAPTION");
  });
  QTest::mouseClick(w.search_button(), Qt::LeftButton);
  ASSERT_EQ(s.entries.size(), 2u);
  ASSERT_EQ(w.list()->topLevelItemCount(), 2);
  // Keyed by path, so the checks do not depend on the order the search found the files in.
  std::map<std::string, std::pair<int32_t, std::string>> got;
  for (const auto& e : s.entries) {
    EXPECT_FALSE(e.checked);
    got[e.path] = {e.stream_count, e.names};
  }
  // The attribute was set as "user.Zone.Identifier" and is listed as "Zone.Identifier", one
  // stream.
  EXPECT_EQ(got[(f.tmp.path / "tagged.txt").string()], std::make_pair(1, std::string("Zone.Identifier")));
  EXPECT_EQ(got[(f.tmp.path / "sub" / "two.txt").string()].first, 2);
  EXPECT_EQ(w.intro_label()->text(), test::helper_qtext("DLL_ADS_THEFOLLOWING"));
  EXPECT_TRUE(search_window_seen);
}

// Starts from the two rows of two_files; Stop is pressed as soon as the search window shows.
TEST(StreamFinderWindow, StopEndsTheSearchAndANewSearchClearsTheList) {
  test::qt_app();
  StreamFolder f;
  if (!f.usable) GTEST_SKIP() << "no user attributes in " << f.tmp.path << " or no stream library";
  helper::AdsSettings s = two_files();
  helper::StreamFinderWindow w(s, [&] { return std::vector<std::string>{f.tmp.path.string()}; });
  ASSERT_EQ(w.list()->topLevelItemCount(), 2);
  test::when_shown("SearchWindow",
                   [](QWidget* sw) { QTest::mouseClick(sw->findChild<QPushButton*>("stop"), Qt::LeftButton); });
  // Called directly instead of through the search button.
  w.search();
  // Even a stopped search has cleared the old entries: settings and list are both empty and the
  // intro asks for a click again.
  EXPECT_EQ(s.entries.size(), 0u);
  EXPECT_EQ(w.list()->topLevelItemCount(), 0);
  EXPECT_EQ(w.intro_label()->text(), test::helper_qtext("DLL_ADS_CLICKTO"));
}

}  // namespace
}  // namespace vp
