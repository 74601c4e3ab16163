// SPDX-License-Identifier: GPL-3.0-or-later
// The security-level window and the method editor, offscreen: a method made
// in the editor is written in the method file layout and a real silent run
// erases with it; built-in methods are locked; a file the readers refuse is
// listed with its error and never written over.
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "app/exit_codes.h"
#include "app/ui/main_dialogs.h"
#include "app/ui/method_editor.h"
#include "app/ui/security_level_window.h"
#include "main_window_fixture.h"
#include "ui/message_dialog.h"

namespace vp::purgo {
namespace {

using test::MainWindowTest;
using test::slurp;
namespace sfs = std::filesystem;

template <class W>
W* child(QWidget* w, const char* name) {
  W* c = w->findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

class SecurityLevels : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The folder silent reads too (XDG_DATA_HOME of the sandbox).
    folder = folders.user_methods_folder(false);
    sfs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    for (const auto& e : sfs::directory_iterator(sfs::path(VP_SOURCE_DIR) / "data" / "methods"))
      sfs::copy_file(e.path(), sfs::path(folder) / e.path().filename());
  }
  std::string folder;
};

// Name "Quick", three passes, the middle one verified, the last one the
// text pattern "VPQ": written as quick.met with the next free number; the
// main window's job names it and silent erases with it.
TEST_F(SecurityLevels, AMethodMadeInTheEditorIsUsedBySilent) {
  SecurityLevelWindow levels(folder, "DOD.MET");
  levels.show();
  double top = 0;
  for (const MethodFile& f : levels.files())
    if (f.loaded) top = std::max(top, f.loaded->number);
  std::string suggested;
  levels.ask_file_name = [&suggested](const std::string& s) {
    suggested = s;
    return std::string("quick");
  };
  levels.run_editor = [](MethodEditor& e) {
    e.show();
    auto* name = child<QLineEdit>(&e, "edtName");
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Quick"));
    e.tabs()->setCurrentIndex(1);
    child<QSpinBox>(&e, "spnPassCount")->setValue(3);
    auto* list = child<QListView>(&e, "lstPasses");
    list->setCurrentIndex(list->model()->index(1, 0));
    child<QRadioButton>(&e, "rbBytePattern")->click();
    child<QSpinBox>(&e, "spnByte")->setValue(0x55);
    child<QCheckBox>(&e, "chkCheckWipe")->click();
    list->setCurrentIndex(list->model()->index(2, 0));
    child<QRadioButton>(&e, "rbTextPattern")->click();
    QTest::keyClicks(child<QLineEdit>(&e, "edtText"), QStringLiteral("VPQ"));
    e.accept();
    return e.result() == QDialog::Accepted;
  };
  levels.button("Securitylevel_New")->click();
  EXPECT_EQ(suggested, "New method.met");
  const std::string text = slurp(sfs::path(folder) / "quick.met");
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("METHODNR=" + std::to_string(static_cast<int>(top) + 1) + "\r\nNAME=Quick\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("#pass 1\r\nHEXA=$00\r\n#pass 2\r\nHEXA=$55\r\nCHECK\r\n#pass 3\r\nHEXA=$56$50$51\r\n"),
            std::string::npos)
      << text;
  // The new method is selected; OK chooses it.
  ASSERT_EQ(levels.list()->currentIndex().data().toString().left(5), QStringLiteral("Quick"));
  levels.button("Securitylevel_OK")->click();
  EXPECT_EQ(levels.chosen(), "quick.met");

  // A real job: silent loads the folder and erases with Quick.
  settings->erase_options.set_string("CurrentMethod", "QUICK.MET");
  settings->erase_options.set_string("UserLogFile", "1");
  settings->erase_options.set_string("LogErrorsOnly", "0");
  settings->erase_options.set_string("LogFile", (dir.path / "erase.log").string());
  settings->erase_options.set_string("EraseLaunch", "0");
  test::put(dir.path / "f" / "secret.txt", std::string(20000, 'S'));
  open();
  add({(dir.path / "f" / "secret.txt").string()});
  EXPECT_EQ(window->erase_all(), kExitOk);
  EXPECT_NE(slurp(seen_job()).find("METHOD  QUICK.MET"), std::string::npos) << slurp(seen_job());
  EXPECT_FALSE(sfs::exists(dir.path / "f" / "secret.txt"));
  const std::string log = slurp(dir.path / "erase.log");
  EXPECT_NE(log.find("Security level: Quick"), std::string::npos) << log;
}

// Built-in methods cannot be edited or deleted; a file the readers refuse
// is listed with its error, cannot be chosen, and stays as it is.
TEST_F(SecurityLevels, BuiltInsAreLockedAndRefusedFilesAreListedWithTheirError) {
  test::put(sfs::path(folder) / "broken.met", "HEXA=$00\r\nINV\r\nRAND=$00$FF\r\nINV\r\n");
  const std::string broken = slurp(sfs::path(folder) / "broken.met");
  SecurityLevelWindow levels(folder, "DOD.MET");
  levels.show();
  ASSERT_TRUE(levels.select("Dod.met"));
  EXPECT_FALSE(levels.button("Securitylevel_Edit")->isEnabled());
  EXPECT_FALSE(levels.button("Securitylevel_Delete")->isEnabled());
  EXPECT_TRUE(levels.button("Securitylevel_OK")->isEnabled());
  EXPECT_NE(levels.details()->text().indexOf(QStringLiteral("Security Level: HIGH")), -1)
      << levels.details()->text().toStdString();
  ASSERT_TRUE(levels.select("broken.met"));
  EXPECT_FALSE(levels.button("Securitylevel_OK")->isEnabled());
  EXPECT_FALSE(levels.button("Securitylevel_Edit")->isEnabled());
  EXPECT_NE(levels.details()->text().indexOf(QStringLiteral("Cannot complement last pass")), -1)
      << levels.details()->text().toStdString();
  levels.accept();
  EXPECT_TRUE(levels.chosen().empty());
  levels.edit_method();
  levels.delete_method();
  EXPECT_EQ(slurp(sfs::path(folder) / "broken.met"), broken);
  EXPECT_TRUE(sfs::exists(sfs::path(folder) / "Dod.met"));
}

// Editing an own method: Yes writes it over with its number, No saves a
// copy under a new name (the old file stays), Cancel writes nothing;
// Delete asks, and No keeps the file.
TEST_F(SecurityLevels, EditAsksHowToSaveAndDeleteAsksFirst) {
  EditMethod mine = new_edit_method("Mine", "none");
  mine.passes = {EditPass{PassKind::pattern, false, {0x11}}, EditPass{PassKind::pattern, false, {0x22}}};
  ASSERT_EQ(save_edit_method(folder, "mine.met", mine, false, scan_method_files(folder), "none"), std::nullopt);
  const std::string original = slurp(sfs::path(folder) / "mine.met");
  SecurityLevelWindow levels(folder, "DOD.MET");
  levels.show();
  levels.ask_file_name = [](const std::string&) { return std::string("copy.MET"); };
  levels.run_editor = [](MethodEditor& e) {
    e.tabs()->setCurrentIndex(1);
    auto* list = child<QListView>(&e, "lstPasses");
    list->setCurrentIndex(list->model()->index(1, 0));
    // The pass after a pattern may be its complement.
    EXPECT_TRUE(child<QRadioButton>(&e, "rbComplement")->isEnabled());
    child<QRadioButton>(&e, "rbComplement")->click();
    e.accept();
    return e.result() == QDialog::Accepted;
  };
  struct Step {
    unsigned answer;
    bool copy_made;
    bool replaced;
  } steps[] = {{ui::kMsgCancel, false, false}, {ui::kMsgNo, true, false}, {ui::kMsgYes, false, true}};
  for (const Step& s : steps) {
    sfs::remove(sfs::path(folder) / "copy.MET");
    ASSERT_TRUE(levels.select("mine.met"));
    bool asked = false;
    on_modal<ui::MessageDialog>([&asked, &s](ui::MessageDialog* d) {
      asked = true;
      EXPECT_TRUE(d->button(ui::kMsgCancel)->isDefault());
      d->button(static_cast<ui::MsgButton>(s.answer))->click();
    });
    levels.button("Securitylevel_Edit")->click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(sfs::exists(sfs::path(folder) / "copy.MET"), s.copy_made) << s.answer;
    const std::string now = slurp(sfs::path(folder) / "mine.met");
    EXPECT_EQ(now != original, s.replaced) << s.answer;
    if (s.replaced) {
      EXPECT_NE(now.find("#pass 2\r\nINV\r\n"), std::string::npos) << now;
      EXPECT_EQ(now.substr(now.find("METHODNR=")).substr(0, 14), original.substr(original.find("METHODNR=")).substr(0, 14));
    }
    if (s.copy_made) {
      const std::string copy = slurp(sfs::path(folder) / "copy.MET");
      EXPECT_NE(copy.find("INV"), std::string::npos);
      EXPECT_NE(copy.substr(copy.find("METHODNR=")).substr(0, 14), original.substr(original.find("METHODNR=")).substr(0, 14));
    }
  }
  ASSERT_TRUE(levels.select("mine.met"));
  on_modal<ui::MessageDialog>([](ui::MessageDialog* d) {
    EXPECT_TRUE(d->button(ui::kMsgNo)->isDefault());
    QTest::keyClick(d, Qt::Key_Return);
  });
  levels.button("Securitylevel_Delete")->click();
  EXPECT_TRUE(sfs::exists(sfs::path(folder) / "mine.met"));
  ASSERT_TRUE(levels.select("mine.met"));
  on_modal<ui::MessageDialog>([](ui::MessageDialog* d) { d->button(ui::kMsgYes)->click(); });
  levels.button("Securitylevel_Delete")->click();
  EXPECT_FALSE(sfs::exists(sfs::path(folder) / "mine.met"));
}

// The editor's own limits: one pass leaves no shuffle; a complement only
// after a pattern or random-character pass; 200 passes at most; a text
// pattern of at most 255 bytes.
TEST_F(SecurityLevels, TheEditorOffersOnlyWhatTheReadersTake) {
  MethodEditor e(new_edit_method("X", "none"));
  e.show();
  e.tabs()->setCurrentIndex(1);
  auto* count = child<QSpinBox>(&e, "spnPassCount");
  EXPECT_FALSE(child<QCheckBox>(&e, "chkShuffle")->isEnabled());
  EXPECT_FALSE(child<QRadioButton>(&e, "rbComplement")->isEnabled());
  count->setValue(500);
  EXPECT_EQ(e.method().passes.size(), 200u);
  count->setValue(2);
  EXPECT_TRUE(child<QCheckBox>(&e, "chkShuffle")->isEnabled());
  auto* list = child<QListView>(&e, "lstPasses");
  list->setCurrentIndex(list->model()->index(0, 0));
  child<QRadioButton>(&e, "rbRandom")->click();
  list->setCurrentIndex(list->model()->index(1, 0));
  EXPECT_FALSE(child<QRadioButton>(&e, "rbComplement")->isEnabled());
  child<QRadioButton>(&e, "rbTextPattern")->click();
  child<QLineEdit>(&e, "edtText")->setText(QString(300, QLatin1Char('x')));
  QTest::keyClicks(child<QLineEdit>(&e, "edtText"), QStringLiteral("y"));
  EXPECT_LE(e.method().passes[1].bytes.size(), 255u);
  // A character table pick appends to the text pattern.
  e.pick_char = [](int) { return 0x41; };
  child<QLineEdit>(&e, "edtText")->clear();
  QTest::keyClicks(child<QLineEdit>(&e, "edtText"), QStringLiteral("ab"));
  child<QPushButton>(&e, "btnTextTable")->click();
  EXPECT_EQ(e.method().passes[1].bytes, (std::vector<uint8_t>{'a', 'b', 'A'}));
  // Shuffle 2..1 is refused on OK, and said.
  child<QCheckBox>(&e, "chkShuffle")->click();
  child<QSpinBox>(&e, "spnShuffleFirst")->setValue(2);
  child<QSpinBox>(&e, "spnShuffleLast")->setValue(1);
  QString said;
  on_modal<ui::MessageDialog>([&said](ui::MessageDialog* d) {
    said = d->text_label()->text();
    d->button(ui::kMsgOk)->click();
  });
  e.accept();
  EXPECT_NE(e.result(), QDialog::Accepted);
  EXPECT_NE(said.indexOf(QStringLiteral("shuffle range")), -1) << said.toStdString();
  count->setValue(1);
  EXPECT_FALSE(child<QCheckBox>(&e, "chkShuffle")->isEnabled());
  EXPECT_FALSE(e.method().shuffle);
}

}  // namespace
}  // namespace vp::purgo
