// SPDX-License-Identifier: GPL-3.0-or-later
// The Erase for Good window, offscreen: its boxes and Start follow their
// rules, the drive boxes set and show their entries, the stored choice is
// read and written back whatever closes the window, Start writes the Good
// job (compared with its golden file) and starts silent, Cancel and Enter
// write nothing, the Trash question answers No by default, the limited
// account is warned, a volume gone since the listing is not wiped, a
// refused right opens no window; both windows' texts fit in each language.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <algorithm>
#include <regex>

#include "app/exit_codes.h"
#include "app/rights.h"
#include "app/purgo_texts.h"
#include "app/ui/erase_for_good.h"
#include "app/ui/good_texts.h"
#include "app/ui/main_run.h"
#include "app/ui/search_files.h"
#include "dialogs/language_scope.h"
#include "main_window_fixture.h"
#include "platform/accounts.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {
namespace {

using test::put;
using test::slurp;
namespace sfs = std::filesystem;

std::string golden(const std::string& name) { return slurp(sfs::path(VP_SOURCE_DIR) / "tests" / "app" / "golden" / name); }

class EraseForGoodTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    test::MainWindowTest::SetUp();
    // Only the job is wanted here: wiping the free space of the test
    // machine's disk is not.
    std::ofstream(sfs::path(folders.program) / "silent", std::ios::trunc)
        << "#!/bin/sh\ncp \"$1\" '" << seen_job().string() << "'\nexit 0\n";
    sfs::create_directories(vol_a());
    sfs::create_directories(vol_b());
    volumes = {volume(vol_a(), "Data", false), volume(vol_b(), "", true)};
    g().set_string("EraseForGoodDestroyRecycle", "0");
    g().set_string("EraseForGoodDeletedInfo", "1");
    g().set_string("EraseForGoodWipefreespace", "1");
    g().set_string("EraseForGoodwipeslack", "0");
    g().set_string("EraseForGoodscrambleproperties", "0");
    g().set_string("EraseForGoodDrives", vol_a().string());
  }

  static fs::LocalVolume volume(const sfs::path& p, std::string label, bool removable) {
    return {p.string(), std::move(label), "ext4", "/dev/vdz", 0, removable};
  }

  MainWindow& open_good() {
    MainWindow& w = open();
    w.set_volume_source([this] { return volumes; });
    w.set_administrator_check([this] { return administrator; });
    return w;
  }

  // The window alone, over the same settings.
  std::unique_ptr<EraseForGoodWindow> window_alone(bool trash_empty = true) {
    EraseForGoodWindow::Hooks hooks;
    hooks.trash_empty = [trash_empty] { return trash_empty; };
    auto w = std::make_unique<EraseForGoodWindow>(g(), volumes, hooks);
    w->show();
    QApplication::processEvents();
    return w;
  }

  SettingsSection& g() { return settings->erase_for_good; }
  sfs::path vol_a() const { return dir.path / "vol a"; }
  sfs::path vol_b() const { return dir.path / "vol-b"; }
  sfs::path trash() const { return dir.path / "xdg" / "Trash"; }

  std::vector<fs::LocalVolume> volumes;
  bool administrator = true;
};

// Which controls the boxes enable, and when Start may be pressed.
TEST_F(EraseForGoodTest, ControlsFollowTheBoxesAndStartFollowsItsRule) {
  g().set_string("EraseForGoodDeletedInfo", "0");
  g().set_string("EraseForGoodWipefreespace", "0");
  auto w = window_alone(false);
  EXPECT_EQ(w->objectName(), QStringLiteral("TFEraseForGood"));
  EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("Erase Beyond Recovery")));
  for (QWidget* c : std::initializer_list<QWidget*>{w->drive_view(), w->local_box(), w->all_box(), w->free_box(),
                                                    w->slack_box(), w->scramble_box()})
    EXPECT_FALSE(c->isEnabled()) << c->metaObject()->className();
  EXPECT_FALSE(w->start_button()->isEnabled());
  // Checking the eliminate box checks free space and opens the rest.
  w->deleted_box()->click();
  EXPECT_TRUE(w->free_box()->isChecked());
  for (QWidget* c : std::initializer_list<QWidget*>{w->drive_view(), w->local_box(), w->all_box(), w->free_box(),
                                                    w->slack_box(), w->scramble_box()})
    EXPECT_TRUE(c->isEnabled()) << c->metaObject()->className();
  // Scrambling is part of the free-space wipe.
  w->free_box()->click();
  EXPECT_FALSE(w->scramble_box()->isEnabled());
  w->free_box()->click();
  EXPECT_TRUE(w->scramble_box()->isEnabled());

  struct Case {
    bool deleted, volume, free, slack, trash, start;
  } cases[] = {
      {true, true, true, false, false, true},   {true, true, false, true, false, true},
      {true, true, false, false, false, false}, {true, false, true, true, false, false},
      {false, true, true, true, false, false},  {false, false, false, false, true, true},
      {true, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    w->deleted_box()->setChecked(c.deleted);
    w->model()->set_checked(0, c.volume);
    w->model()->set_checked(1, false);
    w->free_box()->setChecked(c.free);
    w->slack_box()->setChecked(c.slack);
    w->recycle_box()->setChecked(c.trash);
    w->sync();
    EXPECT_EQ(w->start_button()->isEnabled(), c.start)
        << c.deleted << c.volume << c.free << c.slack << c.trash;
  }
  // Enter never starts: Cancel is the default, and the focus starts on the choices.
  EXPECT_TRUE(w->cancel_button()->isDefault());
  EXPECT_FALSE(w->start_button()->isDefault());
  EXPECT_FALSE(w->start_button()->autoDefault());
}

// The Trash box cannot be ticked over an empty Trash: it says so.
TEST_F(EraseForGoodTest, AnEmptyTrashIsSaidAndItsBoxStaysClear) {
  g().set_string("EraseForGoodDestroyRecycle", "1");
  auto w = window_alone(true);
  EXPECT_FALSE(w->recycle_box()->isChecked());
  QString said;
  on_modal<ui::MessageDialog>([&](ui::MessageDialog* d) {
    said = d->text_label()->text();
    d->button(ui::kMsgOk)->click();
  });
  w->recycle_box()->click();
  EXPECT_EQ(said, QStringLiteral("Recycle Bin is empty"));
  EXPECT_FALSE(w->recycle_box()->isChecked());
}

// "Local Drives" sets the fixed volumes, "All Entries" every one; the
// timer keeps both showing whether their entries are all ticked.
TEST_F(EraseForGoodTest, DriveBoxesSetTheirEntriesAndShowTheirState) {
  volumes.push_back(volume(dir.path / "third", "", false));
  g().set_string("EraseForGoodDrives", "");
  auto w = window_alone();
  VolumeListModel* m = w->model();
  EXPECT_TRUE(m->data(m->index(1), Qt::DisplayRole).toString().endsWith(QStringLiteral("removable")));
  EXPECT_EQ(m->data(m->index(0), Qt::DisplayRole).toString(),
            QStringLiteral("Data (") + ui::from_bytes(vol_a().string()) + QStringLiteral(")"));
  w->local_box()->click();
  EXPECT_TRUE(m->checked(0));
  EXPECT_FALSE(m->checked(1));
  EXPECT_TRUE(m->checked(2));
  EXPECT_FALSE(w->all_box()->isChecked());
  // Ticked by hand, one by one: the timer shows "All Entries" ticked.
  m->setData(m->index(1), Qt::Checked, Qt::CheckStateRole);
  QTRY_VERIFY(w->all_box()->isChecked());
  EXPECT_TRUE(w->local_box()->isChecked());
  w->all_box()->click();
  EXPECT_TRUE(m->checked_mount_points().empty());
  EXPECT_FALSE(w->local_box()->isChecked());
}

// The stored volumes are ticked ("C" is the root file system), and every
// box goes back to the store when the window closes, whatever closes it;
// a volume not offered now stays out.
TEST_F(EraseForGoodTest, TheStoredChoiceIsReadAndWrittenBackWhateverClosesTheWindow) {
  volumes.insert(volumes.begin(), volume("/", "System", false));
  g().set_string("EraseForGoodDrives", "C\n" + vol_b().string() + "\n/media/gone");
  g().set_string("EraseForGoodscrambleproperties", "1");
  g().set_string("EraseForGoodwipeslack", "1");
  auto w = window_alone();
  EXPECT_EQ(w->model()->checked_mount_points(), (std::vector<std::string>{"/", vol_b().string()}));
  EXPECT_TRUE(w->scramble_box()->isChecked());
  EXPECT_TRUE(w->slack_box()->isChecked());
  w->model()->set_checked(0, false);
  w->model()->set_checked(1, true);
  // Free space off: the scramble box is off with it, whatever it shows.
  w->free_box()->click();
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->result(), QDialog::Rejected);
  EXPECT_EQ(g().get("EraseForGoodDrives"), vol_a().string() + "\n" + vol_b().string());
  EXPECT_EQ(g().get("EraseForGoodWipefreespace"), "0");
  EXPECT_EQ(g().get("EraseForGoodscrambleproperties"), "0");
  EXPECT_EQ(g().get("EraseForGoodwipeslack"), "1");
  EXPECT_EQ(g().get("EraseForGoodDeletedInfo"), "1");
}

// Start: the Good job as the golden file has it, run by silent; the main
// window is back afterwards.
TEST_F(EraseForGoodTest, StartWritesTheGoodJobAndStartsSilent) {
  g().set_string("EraseForGoodwipeslack", "1");
  g().set_string("EraseForGoodDrives", vol_a().string() + "\n" + vol_b().string());
  open_good();
  on_modal<EraseForGoodWindow>([](EraseForGoodWindow* w) {
    EXPECT_TRUE(w->start_button()->isEnabled());
    w->start_button()->click();
  });
  EXPECT_EQ(window->erase_deleted_data(), kExitOk);
  std::string job = slurp(seen_job());
  ASSERT_FALSE(job.empty()) << "silent was not started";
  job = std::regex_replace(job, std::regex(dir.path.string()), "/srv/good");
  job = std::regex_replace(job, std::regex("Good[0-9]{4}\\.wjb"), "Good0000.wjb");
  if (std::getenv("VP_WRITE_GOLDEN")) std::ofstream("/tmp/good_window.wjb", std::ios::binary) << job;
  EXPECT_EQ(job, golden("good_window.wjb"));
  EXPECT_TRUE(window->isVisible());
}

// Cancel, Escape and Enter close the window without a job.
TEST_F(EraseForGoodTest, CancelEscapeAndEnterWriteNothing) {
  open_good();
  const std::function<void(EraseForGoodWindow*)> closers[] = {
      [](EraseForGoodWindow* w) { w->cancel_button()->click(); },
      [](EraseForGoodWindow* w) { QTest::keyClick(w, Qt::Key_Escape); },
      [](EraseForGoodWindow* w) { QTest::keyClick(w, Qt::Key_Return); },
  };
  for (const auto& closer : closers) {
    bool seen = false;
    on_modal<EraseForGoodWindow>([&](EraseForGoodWindow* w) {
      seen = true;
      EXPECT_TRUE(w->start_button()->isEnabled());
      closer(w);
    });
    EXPECT_EQ(window->erase_deleted_data(), kExitOk);
    EXPECT_TRUE(seen);
  }
  EXPECT_FALSE(sfs::exists(seen_job()));
  EXPECT_TRUE(jobs_left().empty());
}

// The Trash question's default is No: Enter on it leaves the Trash (and,
// with nothing else chosen, writes nothing); Yes writes the Trash lines.
TEST_F(EraseForGoodTest, TheTrashQuestionAnswersNoByDefault) {
  put(trash() / "files" / "old letter.txt", "OLD");
  put(trash() / "info" / "old letter.txt.trashinfo", "[Trash Info]\nPath=/x\nDeletionDate=2020-01-01T00:00:00\n");
  g().set_string("EraseForGoodDestroyRecycle", "1");
  g().set_string("EraseForGoodDeletedInfo", "0");
  open_good();
  for (const bool yes : {false, true}) {
    bool no_default = false;
    QString asked;
    on_modal<EraseForGoodWindow>([&, yes](EraseForGoodWindow* w) {
      EXPECT_TRUE(w->recycle_box()->isChecked());
      on_modal<ui::MessageDialog>([&, yes](ui::MessageDialog* q) {
        no_default = q->button(ui::kMsgNo)->isDefault();
        asked = q->text_label()->text();
        if (yes) q->button(ui::kMsgYes)->click();
        else QTest::keyClick(q, Qt::Key_Return);
      });
      w->start_button()->click();
    });
    EXPECT_EQ(window->erase_deleted_data(), kExitOk);
    EXPECT_TRUE(no_default);
    // The program is named by its product title, as in every other text.
    EXPECT_TRUE(asked.contains(QStringLiteral("If you choose Yes, Velmar Purgo 2006 will erase all the items")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("erased with Velmar Purgo 2006 cannot be recovered")));
    EXPECT_EQ(sfs::exists(seen_job()), yes);
  }
  const std::string job = slurp(seen_job());
  EXPECT_NE(job.find("USERTARGET FILES&FOLDERS \"" + (trash() / "files").string() + "\""), std::string::npos) << job;
  EXPECT_NE(job.find("USERTARGET EMPTYRECYCLEBIN"), std::string::npos);
  EXPECT_EQ(job.find("FREESPACE"), std::string::npos);
  EXPECT_EQ(slurp(trash() / "files" / "old letter.txt"), "OLD");
}

// An account that does not administer the machine is warned; the job
// runs all the same.
TEST_F(EraseForGoodTest, ALimitedAccountIsWarnedAndTheJobRunsAnyway) {
  administrator = false;
  open_good();
  QString said;
  on_modal<EraseForGoodWindow>([&](EraseForGoodWindow* w) {
    on_modal<ui::MessageDialog>([&](ui::MessageDialog* d) {
      said = d->text_label()->text();
      d->button(ui::kMsgOk)->click();
    });
    w->start_button()->click();
  });
  EXPECT_EQ(window->erase_deleted_data(), kExitOk);
  EXPECT_TRUE(said.startsWith(QStringLiteral("You are running Velmar Purgo 2006 on a limited user account."))) << said.toStdString();
  EXPECT_NE(slurp(seen_job()).find("USERTARGET FREESPACE \"" + vol_a().string() + "\""), std::string::npos);
}

// A volume unmounted (or remounted read-only) after the window listed it
// is not wiped: the run is not started, and the person is told which.
TEST_F(EraseForGoodTest, AVolumeGoneSinceTheListingIsNotWiped) {
  open_good();
  QString said;
  on_modal<EraseForGoodWindow>([&](EraseForGoodWindow* w) {
    volumes.clear();
    on_modal<ui::MessageDialog>([&](ui::MessageDialog* d) {
      said = d->text_label()->text();
      d->button(ui::kMsgOk)->click();
    });
    w->start_button()->click();
  });
  EXPECT_EQ(window->erase_deleted_data(), kExitBadInput);
  EXPECT_EQ(said, ui::from_bytes(vol_a().string()) + QStringLiteral(" is no longer mounted for writing: nothing was started."));
  EXPECT_FALSE(sfs::exists(seen_job()));
  EXPECT_TRUE(jobs_left().empty());
}

// Permissions on and no right to "Erase Deleted Data": the refusal, no window.
TEST_F(EraseForGoodTest, ARefusedRightOpensNoWindow) {
  const std::string account = current_account_name().value_or("");
  ASSERT_FALSE(account.empty());
  Rights rights(*registry);
  ASSERT_TRUE(rights.set_permissions_on(true));
  ASSERT_TRUE(rights.add_new_user(account, "", std::to_string(kRightFileErasing)));
  open_good();
  QString said;
  bool opened = false;
  on_modal<ui::MessageDialog>([&](ui::MessageDialog* d) {
    said = d->text_label()->text();
    d->button(ui::kMsgOk)->click();
  });
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&opened] {
    if (auto* w = qobject_cast<EraseForGoodWindow*>(QApplication::activeModalWidget())) {
      opened = true;
      w->cancel_button()->click();
    }
  });
  watch.start(5);
  EXPECT_EQ(window->erase_deleted_data(), kExitRefusedRight);
  watch.stop();
  EXPECT_EQ(said, ui::from_bytes(refusal_text(kRightEraseDeletedData)));
  EXPECT_FALSE(opened);
}

// The menu entry (Ctrl+G) and the side button open the window.
TEST_F(EraseForGoodTest, TheMenuAndTheSideButtonOpenTheWindow) {
  open_good();
  QAction* a = window->action("MENU_ERASEDELETED");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->isEnabled());
  EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
  int opened = 0;
  for (int i = 0; i < 2; ++i) {
    on_modal<EraseForGoodWindow>([&](EraseForGoodWindow* w) {
      ++opened;
      w->cancel_button()->click();
    });
    if (i == 0) a->trigger();
    else window->side_button("SIDE_ERASEDELETED")->click();
  }
  EXPECT_EQ(opened, 2);
  EXPECT_FALSE(sfs::exists(seen_job()));
}

// The file manager's "/X /G..." forms: the window alone, through purgo's
// own front, over what the command line ticked; its Start writes the job
// and starts silent, Escape ends the run with nothing written.
TEST_F(EraseForGoodTest, TheFileManagersEntryOpensTheWindowAlone) {
  put(trash() / "files" / "old letter.txt", "OLD");
  put(trash() / "info" / "old letter.txt.trashinfo", "[Trash Info]\nPath=/x\nDeletionDate=2020-01-01T00:00:00\n");
  g().set_string("EraseForGoodDestroyRecycle", "1");
  g().set_string("EraseForGoodDeletedInfo", "0");
  CommandLine cl;
  cl.shell_mode = true;
  cl.queue.push_back(JobKind::erase_for_good);
  QtMainFront front;
  std::string why;
  ASSERT_TRUE(front.open(why)) << why;
  MainStart start{*registry, *settings, folders, methods, cl, false};
  for (const bool go : {false, true}) {
    bool seen = false, main_shown = true;
    on_modal<EraseForGoodWindow>([&, go](EraseForGoodWindow* w) {
      seen = true;
      main_shown = std::any_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                               [](QWidget* t) { return qobject_cast<MainWindow*>(t) != nullptr && t->isVisible(); });
      EXPECT_TRUE(w->recycle_box()->isChecked());
      EXPECT_FALSE(w->deleted_box()->isChecked());
      if (!go) {
        QTest::keyClick(w, Qt::Key_Escape);
        return;
      }
      on_modal<ui::MessageDialog>([](ui::MessageDialog* q) { q->button(ui::kMsgYes)->click(); });
      w->start_button()->click();
    });
    EXPECT_EQ(front.run_erase_for_good(start), kExitOk);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(main_shown);
    EXPECT_EQ(sfs::exists(seen_job()), go);
  }
  EXPECT_NE(slurp(seen_job()).find("USERTARGET EMPTYRECYCLEBIN"), std::string::npos);
  EXPECT_EQ(slurp(trash() / "files" / "old letter.txt"), "OLD");
}

// Both windows in each shipped language: no text cut off, no Alt+letter
// shared; and every text of theirs reads German in the German file.
class GoodWindowsInLanguage : public EraseForGoodTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GoodWindowsInLanguage, TextsFitWithOneLetterPerControl) {
  const ::vp::test::LanguageScope language(GetParam());
  auto good = window_alone(false);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(::vp::test::text_problems(good.get()), "");
  good->hide();
  SearchFilesDialog search(*registry, settings->history, {});
  search.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(::vp::test::text_problems(&search), "");
}

INSTANTIATE_TEST_SUITE_P(Shipped, GoodWindowsInLanguage, ::testing::ValuesIn(::vp::test::kLanguageSources),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param).substr(0, std::string(p.param).find('.'));
                         });

TEST(GoodWindowTexts, EveryTextHasItsGermanTranslation) {
  std::vector<std::string> names;
  for (const KeyDefault& k : good_text_keys()) names.push_back(std::string(kEraseForGoodSection) + "." + std::string(k.key));
  for (const KeyDefault& k : search_files_text_keys())
    names.push_back(std::string(kSearchFilesSection) + "." + std::string(k.key));
  for (const char* k : {"msg_EraseForGoodWarning", "msg_SearchforFiles_ClearHistoryConfirm"})
    names.push_back(std::string(kMessagesSection) + "." + k);
  EXPECT_EQ(::vp::test::still_english(names), "") << "(data/language/tools/german.py writes german.txt)";
}

}  // namespace
}  // namespace vp::purgo
