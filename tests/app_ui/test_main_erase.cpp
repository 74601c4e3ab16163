// SPDX-License-Identifier: GPL-3.0-or-later
// Erasing from purgo's main window: the confirmation (Cancel is its
// default; Enter never erases), the data-retention question, the Main job
// compared with its golden file and run by the built silent, the list after
// the run (erased rows gone, a row that stayed marked with the reason), a
// missing silent, and the same through a loop-mounted image whose raw bytes
// are searched afterwards.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <regex>

#include "app/exit_codes.h"
#include "app/purgo_texts.h"
#include "app/ui/main_dialogs.h"
#include "fs/fs_volume_fixture.h"
#include "main_window_fixture.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {
namespace {

using test::file_uri;
using test::put;
using test::slurp;
namespace sfs = std::filesystem;

std::string golden(const std::string& name) { return slurp(sfs::path(VP_SOURCE_DIR) / "tests" / "app" / "golden" / name); }

// Sets or clears the immutable flag (what silent cannot erase).
bool set_immutable(const sfs::path& p, bool on) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

class MainWindowErase : public test::MainWindowTest {};

// Enter on the confirmation answers Cancel: nothing is written or started,
// the rows stay; the box's switch is stored whatever the answer.
TEST_F(MainWindowErase, TheConfirmationDefaultsToCancel) {
  put(dir.path / "f" / "a.txt", "A");
  open();
  add({(dir.path / "f" / "a.txt").string()});
  QString title, erase_text;
  bool cancel_default = false, erase_default = true;
  on_modal<EraseQuestion>([&](EraseQuestion* q) {
    title = q->windowTitle();
    erase_text = q->erase_button()->text();
    cancel_default = q->cancel_button()->isDefault();
    erase_default = q->erase_button()->isDefault() || q->erase_button()->hasFocus();
    q->box()->setChecked(false);
    QTest::keyClick(q, Qt::Key_Return);
  });
  EXPECT_EQ(window->erase_all(), kExitOk);
  EXPECT_EQ(title, QStringLiteral("Confirm erasing 1 item(s)"));
  EXPECT_EQ(erase_text, QStringLiteral("&Erase All"));
  EXPECT_TRUE(cancel_default);
  EXPECT_FALSE(erase_default);
  EXPECT_FALSE(sfs::exists(seen_job()));
  EXPECT_TRUE(jobs_left().empty());
  EXPECT_EQ(slurp(dir.path / "f" / "a.txt"), "A");
  EXPECT_EQ(window->model()->rowCount(), 1);
  EXPECT_EQ(settings->erase_options.get("EraseLaunch"), "0");
  // Switched off: the next erase asks nothing (Escape on the retention
  // question, which is on, still cancels).
  settings->erase_options.set_string("DataRetention", "1");
  bool asked = false;
  on_modal<EraseQuestion>([&](EraseQuestion* q) {
    asked = true;
    EXPECT_NE(q->text_label()->text().indexOf(QStringLiteral("Data Retention enabled for 30 day(s)")), -1);
    EXPECT_TRUE(q->cancel_button()->isDefault());
    QTest::keyClick(q, Qt::Key_Escape);
  });
  EXPECT_EQ(window->erase_all(), kExitOk);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(sfs::exists(seen_job()));
}

// Erase: the job holds the rows in the order the list shows them, as the
// golden file has it; silent erases them; the rows leave the list.
TEST_F(MainWindowErase, EraseWritesTheMainJobAndTheErasedRowsLeave) {
  const sfs::path root = dir.path / "victims";
  put(root / "b notes \"draft\".txt", "B");
  put(root / "Old Projects" / "plan.txt", "P");
  put(root / "a-first.txt", "A");
  put(dir.path / "keep.txt", "KEEP");
  open();
  drop(file_uri((root / "b notes \"draft\".txt").string()) + "\r\n" + file_uri((root / "Old Projects").string()) +
       "\r\n" + file_uri((root / "a-first.txt").string()) + "\r\n");
  window->proxy()->click_column(EraseListModel::kPath);
  on_modal<EraseQuestion>([](EraseQuestion* q) { q->erase_button()->click(); });
  EXPECT_EQ(window->erase_all(), kExitOk);
  std::string job = slurp(seen_job());
  ASSERT_FALSE(job.empty()) << "silent was not started";
  job = std::regex_replace(job, std::regex(dir.path.string()), "/srv/mainwin");
  job = std::regex_replace(job, std::regex("Main[0-9]{4}\\.wjb"), "Main0000.wjb");
  if (std::getenv("VP_WRITE_GOLDEN")) std::ofstream("/tmp/main_window.wjb", std::ios::binary) << job;
  EXPECT_EQ(job, golden("main_window.wjb"));
  EXPECT_FALSE(sfs::exists(root / "a-first.txt"));
  EXPECT_FALSE(sfs::exists(root / "Old Projects"));
  EXPECT_FALSE(sfs::exists(root / "b notes \"draft\".txt"));
  EXPECT_EQ(slurp(dir.path / "keep.txt"), "KEEP");
  EXPECT_TRUE(jobs_left().empty());
  EXPECT_EQ(window->model()->rowCount(), 0);
  EXPECT_TRUE(window->isVisible());
}

// Data retention on: "Erase now" is the answer that erases everything now,
// so the job carries no age limit.
TEST_F(MainWindowErase, EraseNowOnTheRetentionQuestionWritesNoAgeLimit) {
  put(dir.path / "f" / "a.txt", "A");
  settings->erase_options.set_string("DataRetention", "1");
  settings->erase_options.set_string("EraseLaunch", "0");
  open();
  add({(dir.path / "f" / "a.txt").string()});
  QString erase_text;
  on_modal<EraseQuestion>([&](EraseQuestion* q) {
    erase_text = q->erase_button()->text();
    q->erase_button()->click();
  });
  EXPECT_EQ(window->erase_all(), kExitOk);
  EXPECT_EQ(erase_text, QStringLiteral("Erase &now"));
  const std::string job = slurp(seen_job());
  ASSERT_FALSE(job.empty());
  EXPECT_EQ(job.find("ERASEOLDERTHEN"), std::string::npos) << job;
  EXPECT_FALSE(sfs::exists(dir.path / "f" / "a.txt"));
}

// No silent beside purgo: said in a box naming it, nothing written, the
// rows stay.
TEST_F(MainWindowErase, AMissingSilentIsNamedAndNothingIsWritten) {
  put(dir.path / "f" / "a.txt", "A");
  folders.program = (dir.path / "empty-bin").string();
  open();
  add({(dir.path / "f" / "a.txt").string()});
  QString said;
  on_modal<EraseQuestion>([&](EraseQuestion* q) {
    on_modal<ui::MessageDialog>([&](ui::MessageDialog* d) {
      said = d->text_label()->text();
      d->button(ui::kMsgOk)->click();
    });
    q->erase_button()->click();
  });
  EXPECT_EQ(window->erase_all(), kExitNoSilent);
  EXPECT_NE(said.indexOf(QStringLiteral("execution module is missing")), -1) << said.toStdString();
  EXPECT_NE(said.indexOf(QString::fromStdString(folders.program + "/silent")), -1) << said.toStdString();
  EXPECT_TRUE(jobs_left().empty());
  EXPECT_EQ(window->model()->rowCount(), 1);
  EXPECT_EQ(slurp(dir.path / "f" / "a.txt"), "A");
}

// Through the window on a loop-mounted ext4 image: two files and a folder
// dropped, one immutable file among them that silent cannot erase, one file
// never listed. Afterwards the erased files' markers are gone from the raw
// image, the unlisted file is intact, and the row that stayed says why.
TEST_F(MainWindowErase, EraseThroughTheWindowLeavesNoMarkerOnTheImage) {
  fstest::LoopVolume image(fstest::FsType::kExt4);
  if (const std::string why = image.create(); !why.empty()) GTEST_SKIP() << "ext4 loop image: " << why;
  const std::string secret = fstest::filled("VPMAINWIN-SECRET-", 64 * 1024);
  const std::string deep = fstest::filled("VPMAINWIN-DEEP-", 32 * 1024);
  const std::string locked = fstest::filled("VPMAINWIN-LOCKED-", 8 * 1024);
  const std::string kept = fstest::filled("VPMAINWIN-KEPT-", 16 * 1024);
  put(image / "secret report.txt", secret);
  put(image / "Old Projects/deep/plan.txt", deep);
  put(image / "locked.txt", locked);
  put(image / "kept.txt", kept);
  ASSERT_TRUE(set_immutable(image / "locked.txt", true)) << "the image does not take the immutable flag";
  image.unmount();
  ASSERT_TRUE(fstest::raw_contains(image.raw(), "VPMAINWIN-SECRET-")) << "the marker never reached the image";
  ASSERT_EQ(image.mount(), "");

  open();
  drop(file_uri((image / "secret report.txt")) + "\r\n" + file_uri((image / "Old Projects")) + "\r\n" +
       file_uri((image / "locked.txt")) + "\r\n");
  ASSERT_EQ(window->model()->rowCount(), 3);
  on_modal<EraseQuestion>([](EraseQuestion* q) { q->erase_button()->click(); });
  const int code = window->erase_all();
  EXPECT_NE(code, kExitOk);
  // The list after the run: only the row that stayed, with the reason.
  ASSERT_EQ(window->model()->rowCount(), 1);
  EXPECT_EQ(window->model()->entry(0).full_path, (image / "locked.txt"));
  EXPECT_TRUE(window->model()->note(0).startsWith(QStringLiteral("Not erased: "))) << window->model()->note(0).toStdString();
  // The reason silent gave for this file, not only that the run left something.
  EXPECT_TRUE(window->model()->note(0).contains(QStringLiteral("Operation not permitted")))
      << window->model()->note(0).toStdString();
  EXPECT_FALSE(window->details_view()->isColumnHidden(EraseListModel::kNote));
  EXPECT_TRUE(set_immutable(image / "locked.txt", false));
  EXPECT_FALSE(sfs::exists(image / "secret report.txt"));
  EXPECT_FALSE(sfs::exists(image / "Old Projects"));
  EXPECT_EQ(slurp(image / "kept.txt"), kept);
  image.unmount();
  const std::string raw = image.raw();
  EXPECT_FALSE(fstest::raw_contains(raw, "VPMAINWIN-SECRET-")) << "the erased file's data is still on the image";
  EXPECT_FALSE(fstest::raw_contains(raw, "VPMAINWIN-DEEP-")) << "the erased folder's data is still on the image";
  EXPECT_TRUE(fstest::raw_contains(raw, "VPMAINWIN-KEPT-"));
  EXPECT_TRUE(fstest::raw_contains(raw, "VPMAINWIN-LOCKED-"));
}

}  // namespace
}  // namespace vp::purgo
