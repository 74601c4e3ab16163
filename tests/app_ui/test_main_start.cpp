// SPDX-License-Identifier: GPL-3.0-or-later
// The start of purgo's main window as a person meets it: the entry password
// (a wrong one said, Cancel ends the start), the welcome page with its
// do-not-show switch, paths given on the command line landing in the list
// before the confirmation; and every window's texts, in English and German,
// fit their controls with one Alt+letter per control.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <set>

#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/main_front.h"
#include "app/purgo_texts.h"
#include "app/ui/main_dialogs.h"
#include "app/ui/search_files.h"
#include "app/ui/main_run.h"
#include "app/ui/main_texts.h"
#include "dialogs/language_scope.h"
#include "main_window_fixture.h"
#include "platform/password_hash.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp::purgo {
namespace {

using test::put;
using test::slurp;
namespace sfs = std::filesystem;

MainWindow* shown_main_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<MainWindow*>(w); m != nullptr && m->isVisible()) return m;
  return nullptr;
}

// Closes the main window once it is up (the run's event loop then ends);
// `look` sees it first.
void close_main_window_when_up(std::function<void(MainWindow*)> look = {}, int tries = 20000) {
  QTimer::singleShot(1, [look, tries] {
    MainWindow* m = shown_main_window();
    if (m == nullptr || QApplication::activeModalWidget() != nullptr) {
      if (tries > 0) close_main_window_when_up(look, tries - 1);
      else ADD_FAILURE() << "the main window never came up";
      return;
    }
    if (look) look(m);
    m->close();
  });
}

class MainStartTest : public test::MainWindowTest {
 protected:
  int run(const CommandLine& cl) {
    QtMainFront front;
    std::string why;
    EXPECT_TRUE(front.open(why)) << why;
    MainStart start{*registry, *settings, folders, methods, cl, false};
    return front.run(start);
  }
};

TEST_F(MainStartTest, AWrongPasswordIsSaidAndCancelEndsTheStart) {
  settings->configurations.set_string("Reserved20", hash_password("open sesame").value_or(""));
  put(dir.path / "f" / "a.txt", "A");
  CommandLine cl;
  cl.queue.push_back(JobKind::erase_list);
  cl.sources.push_back({false, false, (dir.path / "f" / "a.txt").string()});
  QString error;
  bool window_seen = false;
  on_modal<PasswordDialog>([&](PasswordDialog* d) {
    EXPECT_EQ(d->edit()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(d->edit(), "guess");
    QTest::keyClick(d->edit(), Qt::Key_Return);
    error = d->error_label()->isVisible() ? d->error_label()->text() : QString();
    window_seen = shown_main_window() != nullptr;
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(run(cl), kExitPassword);
  EXPECT_EQ(error, QStringLiteral("Incorrect Password."));
  EXPECT_FALSE(window_seen);
  // The command line never ran.
  EXPECT_FALSE(sfs::exists(seen_job()));
  EXPECT_EQ(slurp(dir.path / "f" / "a.txt"), "A");
}

// The right password, then the welcome page (its switch turned off is
// stored), then the window.
TEST_F(MainStartTest, ThePasswordThenTheWelcomePageThenTheWindow) {
  settings->configurations.set_string("Reserved20", hash_password("open sesame").value_or(""));
  QStringList order;
  on_modal<PasswordDialog>([&](PasswordDialog* d) {
    order << "password";
    on_modal<WelcomeDialog>([&](WelcomeDialog* w) {
      order << "welcome";
      EXPECT_TRUE(w->show_box()->isChecked());
      EXPECT_TRUE(w->deleted_button()->isEnabled());
      w->show_box()->setChecked(false);
      w->close_button()->click();
      close_main_window_when_up([&](MainWindow*) { order << "window"; });
    });
    QTest::keyClicks(d->edit(), "open sesame");
    QTest::keyClick(d->edit(), Qt::Key_Return);
  });
  EXPECT_EQ(run(CommandLine{}), kExitOk);
  EXPECT_EQ(order, (QStringList{"password", "welcome", "window"}));
  EXPECT_EQ(settings->configurations.get("ShowTipOfDay"), "0");
}

// Paths from the command line land in the list with the window up, then
// the confirmation is asked; Cancel keeps the rows and writes nothing.
TEST_F(MainStartTest, CommandLinePathsLandInTheListBeforeTheConfirmation) {
  settings->configurations.set_string("ShowTipOfDay", "0");
  put(dir.path / "f" / "a.txt", "A");
  put(dir.path / "f" / "b.txt", "B");
  CommandLine cl;
  cl.queue.push_back(JobKind::erase_list);
  cl.sources.push_back({false, false, (dir.path / "f" / "a.txt").string()});
  cl.sources.push_back({false, false, "-" + (dir.path / "f").string() + "/*.txt"});
  int rows_at_question = -1;
  bool window_up = false;
  on_modal<ExceptionListDialog>([](ExceptionListDialog* d) { d->ok_button()->click(); });
  on_modal<EraseQuestion>([&](EraseQuestion* q) {
    MainWindow* m = shown_main_window();
    window_up = m != nullptr;
    if (m) rows_at_question = m->model()->rowCount();
    EXPECT_EQ(q->windowTitle(), QStringLiteral("Confirm erasing 2 item(s)"));
    q->cancel_button()->click();
    close_main_window_when_up();
  });
  EXPECT_EQ(run(cl), kExitOk);
  EXPECT_TRUE(window_up);
  EXPECT_EQ(rows_at_question, 2);
  EXPECT_FALSE(sfs::exists(seen_job()));
}

// From the file manager ("/X" with auto-close): the confirmation alone
// shows, and Erase runs the job; no main window.
TEST_F(MainStartTest, FromTheFileManagerTheConfirmationAloneShowsAndErases) {
  put(dir.path / "f" / "a.txt", "A");
  put(dir.path / "f" / "keep.txt", "K");
  CommandLine cl;
  cl.shell_mode = true;
  cl.queue.push_back(JobKind::erase_list);
  cl.sources.push_back({false, false, (dir.path / "f" / "a.txt").string()});
  bool window_up = true;
  on_modal<EraseQuestion>([&](EraseQuestion* q) {
    window_up = shown_main_window() != nullptr;
    q->erase_button()->click();
  });
  EXPECT_EQ(run(cl), kExitOk);
  EXPECT_FALSE(window_up);
  EXPECT_FALSE(sfs::exists(dir.path / "f" / "a.txt"));
  EXPECT_EQ(slurp(dir.path / "f" / "keep.txt"), "K");
  EXPECT_NE(slurp(seen_job()).find("AUTOCLOSE  1"), std::string::npos);
}

// AutoOpenAddBox "1": the add-files dialog opens over the window at start;
// "2" the file search.
TEST_F(MainStartTest, AutoOpenAddBoxOpensTheAddFilesDialogOrTheSearch) {
  settings->configurations.set_string("ShowTipOfDay", "0");
  settings->configurations.set_string("AutoOpenAddBox", "1");
  bool asked = false;
  on_modal<QFileDialog>([&](QFileDialog* d) {
    asked = shown_main_window() != nullptr && d->fileMode() == QFileDialog::ExistingFiles;
    d->reject();
    close_main_window_when_up();
  });
  EXPECT_EQ(run(CommandLine{}), kExitOk);
  EXPECT_TRUE(asked);
  // "2": the file search.
  settings->configurations.set_string("AutoOpenAddBox", "2");
  asked = false;
  on_modal<SearchFilesDialog>([&](SearchFilesDialog* d) {
    asked = shown_main_window() != nullptr;
    d->close_button()->click();
    close_main_window_when_up();
  });
  EXPECT_EQ(run(CommandLine{}), kExitOk);
  EXPECT_TRUE(asked);
}

TEST(MainWindowCommandLine, WhichStartsOpenTheWindow) {
  auto parsed = [](std::vector<std::string> args) {
    CommandLine cl;
    std::string error;
    EXPECT_TRUE(parse_command_line(args, cl, error, [](const std::string& p) { return p == "/srv/a.txt"; })) << error;
    return wants_main_window(args, cl);
  };
  EXPECT_TRUE(parsed({}));
  EXPECT_TRUE(parsed({"/X"}));
  EXPECT_TRUE(parsed({"/X", "/srv/a.txt"}));
  EXPECT_TRUE(parsed({"/srv/a.txt"}));
  EXPECT_FALSE(parsed({"/B", "/srv/a.txt"}));
  EXPECT_FALSE(parsed({"/P"}));
  EXPECT_FALSE(parsed({"/X", "/GR="}));
  EXPECT_FALSE(parsed({"/KV"}));
  EXPECT_FALSE(parsed({"--help"}));
}

// Each window in each shipped language: no text cut off, no Alt+letter
// shared, and in every menu each item its own letter.
class MainWindowInLanguage : public test::MainWindowTest, public ::testing::WithParamInterface<const char*> {};

std::string menu_problems(QMenuBar* bar) {
  std::string out;
  std::map<QString, QString> top;
  for (QAction* a : bar->actions()) {
    const QString letter = ui::mnemonic_of(a->text());
    if (!letter.isEmpty() && !top.emplace(letter, a->text()).second) out += "menu bar shares Alt+" + letter.toStdString() + "\n";
    QMenu* menu = a->menu();
    if (menu == nullptr) continue;
    std::map<QString, QString> taken;
    for (QAction* item : menu->actions()) {
      const QString l = ui::mnemonic_of(item->text());
      if (l.isEmpty() && !item->isSeparator() && item->menu() == nullptr)
        out += "\"" + item->text().toStdString() + "\" has no Alt+letter\n";
      if (!l.isEmpty() && !taken.emplace(l, item->text()).second)
        out += "\"" + item->text().toStdString() + "\" and \"" + taken[l].toStdString() + "\" share Alt+" + l.toStdString() + "\n";
      if (QMenu* sub = item->menu()) {
        std::map<QString, QString> sub_taken;
        for (QAction* s : sub->actions()) {
          const QString sl = ui::mnemonic_of(s->text());
          if (!sl.isEmpty() && !sub_taken.emplace(sl, s->text()).second)
            out += "\"" + s->text().toStdString() + "\" shares Alt+" + sl.toStdString() + "\n";
        }
      }
    }
  }
  return out;
}

TEST_P(MainWindowInLanguage, EveryWindowFitsItsTextsWithOneLetterPerControl) {
  const ::vp::test::LanguageScope language(GetParam());
  put(dir.path / "l" / "a.txt", "A");
  open();
  add({(dir.path / "l" / "a.txt").string()});
  for (int style = 0; style < 4; ++style) {
    window->set_view_style(style);
    QApplication::processEvents();
    EXPECT_EQ(::vp::test::text_problems(window.get()), "") << "view " << style;
  }
  EXPECT_EQ(menu_problems(window->menuBar()), "");

  auto check = [](QDialog& d, const char* what) {
    d.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(::vp::test::text_problems(&d), "") << what;
    d.hide();
  };
  WelcomeDialog welcome(true, true);
  check(welcome, "welcome");
  PasswordDialog password(hash_password("x").value_or(""));
  password.show();
  password.accept();  // the wrong-password line shown as well
  check(password, "password");
  QString caption = ui::from_bytes(main_text("CONFIRM_CAPTION"));
  caption.replace(QStringLiteral("%d"), QStringLiteral("12"));
  EraseQuestion confirm(caption, ui::from_bytes(fill(main_text("CONFIRM_TEXT"), {"Purgo"})),
                        ui::from_bytes(main_text("CONFIRM_ERASE")), ui::from_bytes(main_text("CONFIRM_ALWAYS")), true);
  check(confirm, "confirmation");
  ExceptionListDialog exceptions({{"/srv/gone.txt", ui::from_bytes(main_text("EXCEPT_NOTFOUND"))}});
  check(exceptions, "exception list");
  MaskDialog mask(QStringLiteral("/srv"));
  check(mask, "add by mask");
}

INSTANTIATE_TEST_SUITE_P(Shipped, MainWindowInLanguage, ::testing::ValuesIn(::vp::test::kLanguageSources),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param).substr(0, std::string(p.param).find('.'));
                         });

// Each text of these windows reads German in the German language file;
// only names and words that are the same in both stay.
TEST(MainWindowTexts, EveryTextHasItsGermanTranslation) {
  const std::set<std::string_view> same = {"MAIN_CAPTION",      "MENU_PRIVACYGUARD", "SIDE_PRIVACYGUARD",
                                           "HDR_DISKORA",       "COL_NAME",          "BTN_OK",  "VIEW_DETAILS",
                                           "WELCOME_GUARD"};
  std::vector<std::string> names;
  for (const KeyDefault& k : main_text_keys())
    if (!same.count(k.key)) names.push_back(std::string(kMainSection) + "." + std::string(k.key));
  EXPECT_EQ(::vp::test::still_english(names), "") << "(data/language/tools/german.py writes german.txt)";
}

}  // namespace
}  // namespace vp::purgo
