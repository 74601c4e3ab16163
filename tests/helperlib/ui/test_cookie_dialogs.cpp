// SPDX-License-Identifier: GPL-3.0-or-later
// The cookie dialogs, driven through the exports of the built library:
// rows and checks from the folder or file and the given protected list,
// the user's checks and domain lines, OK and Cancel. Afterwards the
// returned list is compared byte for byte, the cookie files are as they
// were, and the list does what the user chose when the script uses it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "helperlib/ui/window_test_support.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using namespace std::string_literals;

void put(const sfs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file of a folder with its bytes: what a dialog must leave alone.
std::map<std::string, std::string> snapshot(const sfs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : sfs::directory_iterator(dir)) out[e.path().filename().string()] = slurp(e.path());
  return out;
}

struct Row {
  std::vector<std::string> texts;
  bool checked;
  bool operator==(const Row&) const = default;
};

std::vector<Row> rows_of(QTreeWidget* list) {
  std::vector<Row> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    Row r{{}, list->topLevelItem(i)->checkState(0) == Qt::Checked};
    for (int c = 0; c < list->columnCount(); ++c) r.texts.push_back(list->topLevelItem(i)->text(c).toStdString());
    out.push_back(r);
  }
  return out;
}

// Checks or unchecks row `i` with the keyboard, as a user would.
void toggle_row(QTreeWidget* list, int i) {
  list->setCurrentItem(list->topLevelItem(i));
  QTest::keyClick(list, Qt::Key_Space);
}

// An Internet Explorer cookie folder: four cookie files (nine-line records,
// the third line "host/path"), one file that is no cookie.
struct IeFolder {
  test_support::TempDir tmp{"vp-dll-cookiedlg"};
  std::string d = tmp.path.string();
  IeFolder() {
    put(tmp.path / "anna@example[1].txt", "id\r\n42\r\nwww.example.com/\r\n1024\r\n0\r\n0\r\n0\r\n0\r\n*\r\n");
    put(tmp.path / "anna@www.keep[1].txt", "p\n1\nwww.keep.org/\n0\n0\n0\n0\n0\n*\n");
    put(tmp.path / "bob@ads[2].txt", "uid\n7\nads.net/\n0\n0\n0\n0\n0\n*\n");
    put(tmp.path / "carl@tracker[1].txt", "t\n9\ntracker.io/\n0\n0\n0\n0\n0\n*\n");
    put(tmp.path / "index.dat", "not a cookie");
  }
  std::string path(const char* name) const { return d + "/" + name; }
};

TEST(CookiesDialog, RowsChecksDomainsAndOkGiveTheNewList) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  IeFolder f;
  const auto before = snapshot(f.tmp.path);
  // Carl's file kept by name, keep.org by its domain.
  const std::string given = f.path("CARL@TRACKER[1].TXT") + "\xFF" "\0" "KEEP.ORG\xFF" "\0"s;
  QString title, first_line;
  QStringList headers;
  std::vector<Row> shown;
  QString domains;
  bool list_has_focus = false;
  test::when_shown("TCookiesDialog", [&](QWidget* w) {
    title = w->windowTitle();
    first_line = w->findChild<QLabel*>("label1")->text();
    auto* list = w->findChild<QTreeWidget*>("cookies");
    for (int c = 0; c < list->columnCount(); ++c) headers << list->headerItem()->text(c);
    shown = rows_of(list);
    list_has_focus = w->focusWidget() == list;
    auto* box = w->findChild<QPlainTextEdit*>("domains");
    domains = box->toPlainText();
    // Keep anna's example.com cookie, give up carl's, add a domain.
    toggle_row(list, 0);
    toggle_row(list, 3);
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "ads.net");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::mouseClick(w->findChild<QPushButton*>("ok"), Qt::LeftButton);
  });
  const std::string result = dll.call("PROTECT_COOKIES_SHOW", {f.d, given});

  EXPECT_EQ(title, test::helper_qtext("DLL_COOKIES_CAPTION"));
  EXPECT_EQ(first_line, test::helper_qtext("DLL_COOKIES_LABEL1"));
  EXPECT_EQ(headers, QStringList({test::helper_qtext("DLL_COOKIES_SERVER"), test::helper_qtext("DLL_COOKIES_USER"),
                                  test::helper_qtext("DLL_COOKIES_COOKIE")}));
  EXPECT_EQ(shown, (std::vector<Row>{{{"www.example.com/", "anna", f.path("anna@example[1].txt")}, false},
                                     {{"www.keep.org/", "anna", f.path("anna@www.keep[1].txt")}, true},
                                     {{"ads.net/", "bob", f.path("bob@ads[2].txt")}, false},
                                     {{"tracker.io/", "carl", f.path("carl@tracker[1].txt")}, true}}));
  EXPECT_EQ(domains, "KEEP.ORG");
  EXPECT_TRUE(list_has_focus);
  // Checked rows in list order, then the domain lines as the box holds them.
  EXPECT_EQ(result, f.path("anna@example[1].txt") + "\xFF" + f.path("anna@www.keep[1].txt") + "\xFF" "\0"
                        "KEEP.ORG\xFF" "ads.net\xFF" "\0"s);
  EXPECT_EQ(snapshot(f.tmp.path), before) << "the dialog changed the cookie folder";

  // The script uses the new list: only carl's cookie is left to erase.
  EXPECT_EQ(dll.call("PROTECT_COOKIES_INIT_LIST", {f.d, result}), "");
  EXPECT_EQ(dll.call("PROTECT_COOKIES_GET_NEXT_FILE", {}), f.path("carl@tracker[1].txt"));
  EXPECT_EQ(dll.call("PROTECT_COOKIES_GET_NEXT_FILE", {}), "");
}

TEST(CookiesDialog, CancelAndEscapeGiveTheListBackAsItWas) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  IeFolder f;
  const auto before = snapshot(f.tmp.path);
  // Lists as scripts may hold them, odd ones too: each comes back unchanged.
  const std::vector<std::string> lists = {"", "no zero bytes", f.path("bob@ads[2].txt") + "\xFF" "\0" "ads.net\xFF" "\0"s,
                                          "\0\0"s};
  for (const std::string& given : lists) {
    for (bool escape : {false, true}) {
      test::when_shown("TCookiesDialog", [&](QWidget* w) {
        auto* list = w->findChild<QTreeWidget*>("cookies");
        toggle_row(list, 0);
        toggle_row(list, 2);
        auto* box = w->findChild<QPlainTextEdit*>("domains");
        QTest::keyClicks(box, "example.com");
        if (escape) QTest::keyClick(list, Qt::Key_Escape);
        else QTest::mouseClick(w->findChild<QPushButton*>("cancel"), Qt::LeftButton);
      });
      EXPECT_EQ(dll.call("PROTECT_COOKIES_SHOW", {f.d, given}), given) << (escape ? "Escape" : "Cancel");
    }
  }
  EXPECT_EQ(snapshot(f.tmp.path), before);
}

TEST(CookiesDialog, ADomainThatIsNotUtf8ComesBackAsItWas) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  IeFolder f;
  // A domain line written by a script in a Windows code page ("café").
  const std::string given = "\0" "caf\xE9.example\xFF" "keep.org\xFF" "\0"s;
  test::when_shown("TCookiesDialog", [&](QWidget* w) {
    auto* box = w->findChild<QPlainTextEdit*>("domains");
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "new.example");
    QTest::keyClick(w->findChild<QPushButton*>("ok"), Qt::Key_Space);
  });
  EXPECT_EQ(dll.call("PROTECT_COOKIES_SHOW", {f.d, given}),
            f.path("anna@www.keep[1].txt") + "\xFF" "\0" "caf\xE9.example\xFF" "keep.org\xFF" "new.example\xFF" "\0"s);
}

// A cookies.txt as curl writes it: a comment header, an HttpOnly cookie.
const std::string kJar =
    "# Netscape HTTP Cookie File\n"
    "\n"
    "#HttpOnly_.example.com\tTRUE\t/\tFALSE\t0\tsid\tsecret-session\n"
    ".example.com\tTRUE\t/\tFALSE\t0\tpref\tdark\n"
    "keep.org\tFALSE\t/\tFALSE\t0\tp\tkept-value\n"
    "ads.net\tFALSE\t/\tFALSE\t0\tid\ttracker-id\n";

struct Jar {
  test_support::TempDir tmp{"vp-dll-ncookiedlg"};
  std::string file = (tmp.path / "cookies.txt").string();
  Jar() { put(file, kJar); }
};

TEST(NetscapeCookiesDialog, ChecksAndDomainsGiveTheListTheDeleteKeeps) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  Jar j;
  const auto before = snapshot(j.tmp.path);
  const std::string given = "keep.org\x01p\xFF" "\0\0"s;
  QString first_line;
  QStringList headers;
  std::vector<Row> shown;
  test::when_shown("TnCookiesDialog", [&](QWidget* w) {
    first_line = w->findChild<QLabel*>("label1")->text();
    auto* list = w->findChild<QTreeWidget*>("cookies");
    for (int c = 0; c < list->columnCount(); ++c) headers << list->headerItem()->text(c);
    shown = rows_of(list);
    toggle_row(list, 1);  // keep "pref"
    toggle_row(list, 3);  // give up keep.org's cookie
    QTest::keyClicks(w->findChild<QPlainTextEdit*>("domains"), "ads.net");
    QTest::mouseClick(w->findChild<QPushButton*>("ok"), Qt::LeftButton);
  });
  const std::string result = dll.call("NETSCAPE_PROTECT_COOKIES_SHOW", {j.file, given});

  EXPECT_EQ(first_line, test::helper_qtext("DLL_NCOOKIES_LABEL1"));
  EXPECT_EQ(headers,
            QStringList({test::helper_qtext("DLL_COOKIES_SERVER"), test::helper_qtext("DLL_NCOOKIES_COOKIENAME")}));
  // Sorted by domain, letter case ignored; the file's order within one.
  EXPECT_EQ(shown, (std::vector<Row>{{{".example.com", "sid"}, false},
                                     {{".example.com", "pref"}, false},
                                     {{"ads.net", "id"}, false},
                                     {{"keep.org", "p"}, true}}));
  EXPECT_EQ(result, ".example.com\x01pref\xFF" "\0" "ads.net\xFF" "\0"s);
  EXPECT_EQ(snapshot(j.tmp.path), before) << "the dialog changed the cookie file";

  // The delete with the new list keeps the comment, "pref" and ads.net's
  // cookie (by its domain); the backup holds the file as it was.
  const std::string backup = dll.call("NETSCAPE_PROTECT_COOKIES_DELETE", {j.file, result});
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(slurp(backup), kJar);
  EXPECT_EQ(slurp(j.file),
            "# Netscape HTTP Cookie File\n"
            "\n"
            ".example.com\tTRUE\t/\tFALSE\t0\tpref\tdark\n"
            "ads.net\tFALSE\t/\tFALSE\t0\tid\ttracker-id\n");
}

TEST(NetscapeCookiesDialog, CustomNamesTheBrowserAndCancelKeepsTheList) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  Jar j;
  const auto before = snapshot(j.tmp.path);
  const std::string given = "keep.org\x01p\xFF" "\0" ".example.com\xFF" "\0"s;
  QString first_line, title;
  std::vector<Row> shown;
  test::when_shown("TnCookiesDialog", [&](QWidget* w) {
    first_line = w->findChild<QLabel*>("label1")->text();
    title = w->windowTitle();
    auto* list = w->findChild<QTreeWidget*>("cookies");
    shown = rows_of(list);
    toggle_row(list, 2);
    QTest::mouseClick(w->findChild<QPushButton*>("cancel"), Qt::LeftButton);
  });
  EXPECT_EQ(dll.call("CUSTOM_NETSCAPE_PROTECT_COOKIES_SHOW", {j.file, given, "Pale Moon"}), given);
  EXPECT_EQ(first_line, test::helper_qtext("DLL_COOKIES_LABEL1_GENERIC") + "Pale Moon");
  EXPECT_EQ(title, test::helper_qtext("DLL_COOKIES_CAPTION"));
  // ".example.com" in the domain box protects both of that domain's rows.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_TRUE(shown[0].checked && shown[1].checked && shown[3].checked);
  EXPECT_FALSE(shown[2].checked);
  EXPECT_EQ(snapshot(j.tmp.path), before);
}

TEST(NetscapeCookiesDialog, AMissingFileShowsAnEmptyListAndOkKeepsTheDomains) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-dll-ncookiedlg-none");
  int rows = -1;
  test::when_shown("TnCookiesDialog", [&](QWidget* w) {
    rows = w->findChild<QTreeWidget*>("cookies")->topLevelItemCount();
    QTest::keyClick(w->findChild<QPushButton*>("ok"), Qt::Key_Space);
  });
  // The single cookie is gone with the file; the domain stays protected.
  EXPECT_EQ(dll.call("NETSCAPE_PROTECT_COOKIES_SHOW", {(tmp.path / "cookies.txt").string(),
                                                       "keep.org\x01p\xFF" "\0" "keep.org\xFF" "\0"s}),
            "\0" "keep.org\xFF" "\0"s);
  EXPECT_EQ(rows, 0);
  EXPECT_FALSE(sfs::exists(tmp.path / "cookies.txt"));
}

// In silent the script runs on a job thread: the dialog is made, shown and
// destroyed on the window thread, and its answer reaches the job.
TEST(NetscapeCookiesDialog, FromAJobThreadTheDialogLivesOnTheWindowThread) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  Jar j;
  bool on_window_thread = false;
  test::when_shown("TnCookiesDialog", [&](QWidget* w) {
    on_window_thread = w->thread() == QApplication::instance()->thread();
    toggle_row(w->findChild<QTreeWidget*>("cookies"), 2);
    QTest::mouseClick(w->findChild<QPushButton*>("ok"), Qt::LeftButton);
  });
  std::string result;
  test::on_job_thread([&] { result = dll.call("NETSCAPE_PROTECT_COOKIES_SHOW", {j.file, ""}); });
  EXPECT_EQ(result, "ads.net\x01id\xFF" "\0\0"s);
  EXPECT_TRUE(on_window_thread);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "TnCookiesDialog");
}

}  // namespace
}  // namespace vp
