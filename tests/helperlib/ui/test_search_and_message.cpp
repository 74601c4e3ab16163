// SPDX-License-Identifier: GPL-3.0-or-later
// FIND's search window and SHOW_MESSAGE's box, through the exports of the
// built library in a program with a window thread: called on that thread
// (the library makes the windows work between folders) and from a job
// thread (silent's layout: the windows stay on the window thread).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "common/texts.h"
#include "helperlib/ui/search_window.h"
#include "helperlib/ui/window_test_support.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;

// Fields are initialized in declaration order, so tmp exists before root and target read its path;
// the body then makes the folders before writing target, which sits two folders down under "a"
// beside an empty "b".
struct SearchTree {
  test_support::TempDir tmp{"vp-dll-findwin"};
  std::string root = tmp.path.string();
  std::string target = (tmp.path / "a" / "deep" / "target.db").string();
  SearchTree() {
    sfs::create_directories(tmp.path / "a" / "deep");
    sfs::create_directories(tmp.path / "b");
    std::ofstream(target) << "x";
  }
};

// Stop is pressed as soon as the window is visible, and FIND must then answer an empty string;
// title, mnemonic, focus and label width are only recorded in the callback and checked after the
// call returns.
TEST(FindWindow, StopEndsTheSearchWithNothingFound) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  SearchTree t;
  QString title;
  bool stop_has_mnemonic = false, stop_has_focus = false;
  int label_width = 0;
  // Queued before FIND, whose call does not come back until the search ends; the handler then
  // polls every 5 ms from the event loop turned while the window is up.
  test::when_shown("SearchWindow", [&](QWidget* w) {
    title = w->windowTitle();
    auto* stop = w->findChild<QPushButton*>("stop");
    // A fatal assertion inside the lambda only leaves the lambda, so a missing button skips the
    // rest of the callback and the later checks fail instead.
    ASSERT_NE(stop, nullptr);
    stop_has_mnemonic = !ui::mnemonic_of(stop->text()).isEmpty();
    stop_has_focus = w->focusWidget() == stop;
    label_width = w->findChild<QLabel*>("folder")->width();
    QTest::mouseClick(stop, Qt::LeftButton);
  });
  // Empty string: stopped, nothing found, even though target.db exists under the root.
  EXPECT_EQ(dll.call("FIND", {"target.db", t.root}), "");
  EXPECT_EQ(title, test::helper_qtext("DLL_FIND_CAPTION"));
  EXPECT_TRUE(stop_has_mnemonic);
  EXPECT_TRUE(stop_has_focus);
  EXPECT_EQ(label_width, helper::SearchWindow::kLabelWidth);

  // Not stopped, the same search finds the file, and its window is gone.
  EXPECT_EQ(dll.call("FIND", {"target.db", t.root}), t.target);
  // The library's window is known only by object name, so every top-level widget is checked for a
  // visible one with that name.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->objectName() == "SearchWindow" && w->isVisible());
}

TEST(FindWindow, EscapeStopsAsStopDoes) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  SearchTree t;
  // Escape goes to the window itself, and FIND with "*.db", which matches target.db, must still
  // answer an empty string.
  test::when_shown("SearchWindow", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(dll.call("FIND", {"*.db", t.root}), "");
}

TEST(FindWindow, SearchFromAJobThreadKeepsTheWindowOnTheWindowThread) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  SearchTree t;
  std::string found;
  // The call runs on its own thread while this thread turns the event loop; "TARGET.*" differs in
  // case from target.db and is still expected to find it.
  test::on_job_thread([&] { found = dll.call("FIND", {"TARGET.*", t.root}); });
  EXPECT_EQ(found, t.target);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->objectName() == "SearchWindow" && w->isVisible());
}

TEST(FindWindow, ALongFolderIsShortenedToTheLabel) {
  test::qt_app();
  helper::SearchWindow w(QStringLiteral("t"));
  // The folder is 259 characters: "/srv/" (5), 120 a's, "/" (1), 120 b's and "/last-folder/" (13),
  // far wider than the label.
  const std::string folder = "/srv/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/last-folder/";
  w.set_folder(folder);
  // Lets any queued update reach the label before its text is read.
  QApplication::processEvents();
  const QString shown = w.folder_label()->text();
  EXPECT_TRUE(shown.startsWith("/")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("...")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("last-folder/")) << shown.toStdString();
  // The shortened text must keep the leading "/" and the last folder, mark the cut with "...", fit
  // kLabelWidth in the label's own font, and leave the full path in the tool tip.
  EXPECT_LE(w.folder_label()->fontMetrics().horizontalAdvance(shown), helper::SearchWindow::kLabelWidth);
  EXPECT_EQ(w.folder_label()->toolTip(), QString::fromStdString(folder));
}

// kind is passed as SHOW_MESSAGE's second parameter, caption_key names the expected title, icon
// whether one visible pixmap is expected.
struct MessageCase {
  const char* kind;
  const char* caption_key;
  bool icon;
};

TEST(MessageWindow, KindGivesCaptionAndIconAndEnterIsOk) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  // "I" and "information" both give the info caption, "e" the error caption, each with an icon; no
  // kind or "W" give the plain caption and no icon.
  const MessageCase cases[] = {{"I", "DLL_MESSAGE_INFO", true},    {"information", "DLL_MESSAGE_INFO", true},
                               {"e", "DLL_MESSAGE_ERROR", true},   {"", "DLL_MESSAGE_PLAIN", false},
                               {"W", "DLL_MESSAGE_PLAIN", false}};
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.kind);
    QString title, text, ok_text;
    // -1 tells a box that never came up from one with no icon.
    int visible_icons = -1;
    test::when_box([&](QWidget* box) {
      title = box->windowTitle();
      visible_icons = 0;
      for (QLabel* l : box->findChildren<QLabel*>()) {
        if (!l->pixmap().isNull() && l->isVisible()) ++visible_icons;
        // Icons are the labels with a pixmap; the message is the last label without one that has
        // text.
        if (l->pixmap().isNull() && !l->text().isEmpty()) text = l->text();
      }
      const auto buttons = box->findChildren<QPushButton*>();
      ASSERT_EQ(buttons.size(), 1);
      ok_text = buttons[0]->text();
      // Exactly one button, and Return closes the box with it.
      QTest::keyClick(box, Qt::Key_Return);
    });
    std::vector<std::string> params{"Files were kept in /srv/data"};
    // An empty kind is left out, so SHOW_MESSAGE gets the text alone.
    if (*c.kind) params.push_back(c.kind);
    EXPECT_EQ(dll.call("SHOW_MESSAGE", params), "");
    EXPECT_EQ(title, test::helper_qtext(c.caption_key));
    EXPECT_EQ(text, QStringLiteral("Files were kept in /srv/data"));
    EXPECT_EQ(visible_icons, c.icon ? 1 : 0);
    EXPECT_FALSE(ui::mnemonic_of(ok_text).isEmpty()) << ok_text.toStdString();
  }
}

TEST(MessageWindow, ABoxFromAJobThreadWaitsForOk) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  bool closed_by_us = false;
  // closed_by_us is set only if the box reached this handler; the job's call does not return
  // before OK is clicked, so on_job_thread waits until then.
  test::when_box([&](QWidget* box) {
    closed_by_us = true;
    QTest::mouseClick(test::button_named(box, ui::from_bytes(general_text("ButtonOK"))), Qt::LeftButton);
  });
  test::on_job_thread([&] { dll.call("SHOW_MESSAGE", {"from the job", "I"}); });
  EXPECT_TRUE(closed_by_us);
}

}  // namespace
}  // namespace vp
