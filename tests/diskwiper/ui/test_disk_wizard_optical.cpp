// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard with an optical recorder (a scripted drive behind a sysfs of
// its own): the drive in the removable group with its disc and no viewer, a
// run in which the drive erases the disc (no pause, Abort kept), and a drive
// without a disc that ends the run as not wiped.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "diskwiper/disk_fixture.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/fake_recorder.h"
#include "diskwiper/ui/disk_list_model.h"
#include "diskwiper/ui/wizard.h"
#include "exec_ui/qt_app.h"

namespace vp::disk {
namespace {

using disk_test::slurp;
using optical_test::FakeRecorder;

// Looks a key up with blankora_text and turns it into a QString, so the expectations use the same
// captions the wizard shows instead of copies of the words.
QString bt(const char* key) { return QString::fromStdString(blankora_text(key)); }

class OpticalWizard : public ::testing::Test {
 protected:
  // The Qt application has to exist before any widget is built, and the C locale keeps shown texts
  // the same on every machine; the vendor and product set here form the row name expected below,
  // "HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0)".
  void SetUp() override {
    test::qt_app();
    QLocale::setDefault(QLocale::c());
    optical_test::make_sysfs(dir_.path / "sys");
    drive_.vendor = "HL-DT-ST";
    drive_.product = "DVDRAM GH24NSD1";
  }
  // Points the wizard at the private sysfs and the scripted drive's opener, shows it, and clicks
  // Next once to get from the first page to the disk list; the caller owns the window and closes
  // it at the end of each test.
  std::unique_ptr<TFrmMain> wizard(TFSOptions options) {
    WizardSetup setup;
    setup.sysfs = (dir_.path / "sys").string();
    setup.boxes = false;
    setup.optical_opener = drive_.opener();
    auto w = std::make_unique<TFrmMain>(methods_, options, setup);
    w->show();
    QTest::mouseClick(w->next_button(), Qt::LeftButton);
    return w;
  }
  // Title rows carry no disk, so the null check skips them; the result is -1 when /dev/sr0 is not
  // listed at all.
  int optical_row(const TFrmMain& w) const {
    for (int r = 0; r < w.model()->rowCount(); ++r)
      if (w.model()->row(r).disk != nullptr && w.model()->row(r).disk->fName == "/dev/sr0") return r;
    return -1;
  }
  // Ticks the drive and goes on to the run.
  void run(TFrmMain& w) {
    const int r = optical_row(w);
    ASSERT_GE(r, 0);
    // Ticking goes through the model's check-state role, as a click on the box would, and then
    // three Next clicks must reach the confirmation page.
    w.model()->setData(w.model()->index(r, 0), Qt::Checked, Qt::CheckStateRole);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(w.next_button(), Qt::LeftButton);
    ASSERT_EQ(w.page(), TFrmMain::kConfirmation);
    // The confirmation box has to be ticked before the last Next starts the run.
    w.confirm_box()->setChecked(true);
    QTest::mouseClick(w.next_button(), Qt::LeftButton);
  }
  test_support::TempDir dir_;
  FakeRecorder drive_;
  MethodList methods_;
};

TEST_F(OpticalWizard, TheRecorderIsListedWithItsDiscAndWithoutTheViewer) {
  auto w = wizard({});
  const int r = optical_row(*w);
  ASSERT_GE(r, 0);
  // In the removable group, caption only.
  int title = -1;
  // Walks upward from the drive's row to the nearest title row, which is the caption of the group
  // the drive is in.
  for (int i = r; i >= 0 && title < 0; --i)
    if (w->model()->row(i).kind == DiskListModel::RowKind::title) title = i;
  ASSERT_GE(title, 0);
  EXPECT_EQ(w->model()->row(title).name, bt("DEVICESWITHREMOVEABLE"));
  EXPECT_EQ(w->model()->row(r).name, QStringLiteral("HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0)"));
  EXPECT_TRUE(w->model()->row(r).size.isEmpty());
  // Selecting the row fills the details label; the disc kind, erasable flag and 20 X write speed
  // expected below come from the scripted drive.
  w->disk_list()->setCurrentIndex(w->model()->index(r, 0));
  const QString details = w->details_label()->text();
  for (const QString& line : {bt("PROPERTY_DISCKIND") + QStringLiteral(" CD-RW"),
                              bt("PROPERTY_ERASEABLE") + QLatin1Char(' ') + bt("PROPERTY_YES"),
                              bt("PROPERTY_WRITESPEED") + QStringLiteral(" 20 X")})
    EXPECT_TRUE(details.contains(line)) << details.toStdString();
  EXPECT_FALSE(w->view_button()->isEnabled());
  // Listing sends no erase.
  EXPECT_EQ(drive_.erases, 0);
  w->close();
}

TEST_F(OpticalWizard, TheDriveErasesTheDiscWithAbortKeptAndNoPause) {
  drive_.busy_polls = 6;
  TFSOptions o;
  // Quick erase off chooses the full blank, which the method label (CONSOLE_OPTICALFULL) and the
  // report line "type 0: the whole disc" both have to show.
  o.QuickEraseCDDVD = false;
  o.GenerateReportFile = true;
  o.LogFileName = (dir_.path / "report.txt").string();
  auto w = wizard(o);
  run(*w);
  // Two polls seen means the drive is erasing, so the button states read next are those of a
  // running erase; the wait gives up after 20 s.
  ASSERT_TRUE(QTest::qWaitFor([&] { return drive_.polls.load() >= 2; }, 20000));
  EXPECT_FALSE(w->pause_button()->isEnabled());
  EXPECT_TRUE(w->abort_button()->isEnabled());
  EXPECT_TRUE(w->method_label()->text().endsWith(bt("CONSOLE_OPTICALFULL"))) << "the method is not used for a disc: "
                                                                               << w->method_label()->text().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->page() == TFrmMain::kFinished; }, 30000));
  EXPECT_EQ(w->last_status(), RunStatus::completed);
  EXPECT_EQ(drive_.erases, 1);
  const std::string report = slurp(o.LogFileName);
  EXPECT_NE(report.find(blankora_text("REPORT_DRIVECOMMAND") + " BLANK (A1h), type 0: the whole disc"), std::string::npos)
      << report;
  EXPECT_NE(report.find("WIPE COMPLETED"), std::string::npos) << report;
  w->close();
}

TEST_F(OpticalWizard, ADriveWithoutADiscEndsTheRunNotWiped) {
  drive_.disc = false;
  TFSOptions o;
  // The run has to reach the finished page with nobody answering.
  o.WipeWithoutIntervention = true;
  auto w = wizard(o);
  run(*w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->page() == TFrmMain::kFinished; }, 30000));
  EXPECT_EQ(w->last_status(), RunStatus::error);
  EXPECT_EQ(drive_.erases, 0);
  bool said = false;
  // The not-ready text has to start one of the messages (find returns 0), not just appear
  // somewhere inside one.
  for (const std::string& m : w->last_messages()) said = said || m.find(blankora_text("Error_CDDVD_not_ready")) == 0;
  EXPECT_TRUE(said);
  // The finished page must not show the success caption, and no certificate path may be set.
  EXPECT_NE(w->finished_label()->text(), bt("lblTheSelected.Caption"));
  EXPECT_TRUE(w->certificate_path().empty());
  w->close();
}

}  // namespace
}  // namespace vp::disk
