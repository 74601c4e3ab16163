// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window: the refresh throttle, the statistics rows, captions
// per operation code, the end state, and Stop during a long pass.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "common/texts.h"
#include "exec/ui/automation_window.h"
#include "exec/ui/confirm_dialog.h"
#include "exec/ui/error_dialog.h"
#include "exec/ui/progress_window.h"
#include "exec/ui/restart_dialog.h"
#include "exec/ui/window_front_end.h"
#include "qt_app.h"
#include "ui/text_fit.h"

namespace vp {
namespace {

// Turns a text key into the QString the window shows, so label texts can be compared against the
// same lookup the window uses.
QString st(const char* key) { return ui::from_bytes(silent_text(key)); }

template <typename T>
T* child(QWidget& w, const char* name) {
  // A missing widget records a non-fatal failure that names the widget, so a renamed object name
  // shows up by name in the test output.
  T* found = w.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Sets only the operation code, stage, object and item fraction; the overall fraction and
// statistics keep their defaults.
ProgressReport report(uint32_t op, const std::string& object = "/srv/a.bin", double item = 0.5) {
  ProgressReport r;
  r.operation_code = op;
  r.stage_text = "Erasing";
  r.current_object = object;
  r.item_fraction = item;
  return r;
}

TEST(ProgressWindow, SameOperationEvery10msRefreshesAtMostTenTimesASecond) {
  test::qt_app();
  ProgressWindow w;
  int refreshed = 0;
  // One hundred reports at t = 0, 10, …, 990; with a throttle of about 100 ms the refreshes land
  // near 0, 100, …, 900, giving ten, and the lower bound of nine leaves room for a boundary that
  // falls one step late.
  for (int64_t t = 0; t < 1000; t += 10) refreshed += w.refresh(report(kOpFiles), t) ? 1 : 0;
  EXPECT_LE(refreshed, 10);
  EXPECT_GE(refreshed, 9);
  // A new operation code always refreshes, even 1 ms after the last one.
  EXPECT_TRUE(w.refresh(report(kOpRegistry), 1001));
  // Going back to kOpFiles is again a change of code, so it refreshes; the same code one
  // millisecond later at 1003 is throttled.
  EXPECT_TRUE(w.refresh(report(kOpFiles), 1002));
  EXPECT_FALSE(w.refresh(report(kOpFiles), 1003));
}

TEST(ProgressWindow, StatisticsRowsFollowTheRun) {
  test::qt_app();
  ProgressWindow w;
  w.resize(600, 300);
  JobOptions o;
  w.job_started(o, "Gutmann");
  // The security level row joins its caption and the method name given to job_started.
  EXPECT_EQ(child<QLabel>(w, "pnlSecurityLevel")->text(), st("GUI_SCURITYLEVEL") + QStringLiteral(": Gutmann"));
  ProgressReport r = report(kOpFiles);
  r.stats.identified_files = 3;
  r.stats.wiped_files = 5;  // more wiped than identified: the count follows
  // 3 MiB identified is what puts "(3.0 MB)" into the window title checked below.
  r.stats.identified_bytes = 3 * 1024 * 1024;
  ASSERT_TRUE(w.refresh(r, 0));
  QLabel* files = child<QLabel>(w, "lblWipeValue");
  EXPECT_EQ(files->text(), QStringLiteral("5"));
  EXPECT_TRUE(files->isEnabled());
  // Bold marks the row whose operation code matches the report.
  EXPECT_TRUE(files->font().bold());  // the row of the current work
  QLabel* reg = child<QLabel>(w, "lblRegValue");
  EXPECT_EQ(reg->text(), st("GUI_NOTREQUIRED"));
  EXPECT_FALSE(reg->isEnabled());
  EXPECT_EQ(w.windowTitle(), st("SOFTID_APP_TITLE") + QStringLiteral(" - ") + st("GUI_ERASINGFILESFOLDERS") +
                                 QStringLiteral(" (3.0 ") + st("GENERIC_MBYTE") + QStringLiteral(")"));
  // An item fraction of 0.5 becomes a bar value of 50.
  EXPECT_EQ(child<QProgressBar>(w, "barItem")->value(), 50);
  // Scrambling was not asked for and the run has not ended, so the row still reads pending.
  EXPECT_EQ(child<QLabel>(w, "lblScrambleValue")->text(), st("GUI_PENDING"));

  // Registry: rate greyed, the files row gets its mark.
  r.operation_code = kOpRegistry;
  r.stats.identified_registry = 2;
  r.stats.erased_registry = 1;
  // This report comes only 1 ms after the last one, and it is still drawn because the operation
  // code changed.
  ASSERT_TRUE(w.refresh(r, 1));
  EXPECT_EQ(reg->text(), QStringLiteral("1"));
  EXPECT_FALSE(child<QLabel>(w, "valKbps")->isEnabled());
  EXPECT_FALSE(child<QLabel>(w, "lblWipeMark")->isHidden());
  EXPECT_TRUE(child<QLabel>(w, "lblRegMark")->isHidden());
  EXPECT_EQ(w.windowTitle(), st("SOFTID_APP_TITLE") + QStringLiteral(" - ") + st("GUI_ERASINGREGISTRYKEYS"));

  // The end: every row with work gets its mark, Stop becomes Close.
  ASSERT_TRUE(w.refresh(report(kOpIdle), 2));
  // The caption says completed; the checks below follow from the idle report and the empty
  // statistics.
  w.finished(silent_text("GUI_WIPINGCOMPLETED"));
  EXPECT_EQ(child<QPushButton>(w, "btnStop")->text(), st("GENERIC_BTN_CLOSE"));
  EXPECT_EQ(child<QLabel>(w, "lblObject")->text(), st("GUI_YOUMAY"));
  EXPECT_EQ(child<QLabel>(w, "pnlNowErasing")->text(), st("GUI_DONE"));
  EXPECT_TRUE(child<QProgressBar>(w, "barItem")->isHidden());
  EXPECT_EQ(child<QProgressBar>(w, "barOverall")->value(), 100);
}

TEST(ProgressWindow, OptionsHideStatisticsAndOverallBar) {
  test::qt_app();
  ProgressWindow w;
  JobOptions o;
  o.show_statistic = false;
  o.show_overall = false;
  o.allow_interrupt = false;
  w.job_started(o, "");
  // isVisibleTo is used because the window is never shown, so isVisible would be false for every
  // child.
  EXPECT_TRUE(child<QLabel>(w, "lblNoStat")->isVisibleTo(&w));
  EXPECT_FALSE(child<QWidget>(w, "barOverall")->isVisibleTo(&w));
  EXPECT_TRUE(child<QLabel>(w, "pnlNoOverall")->isVisibleTo(&w));
  EXPECT_FALSE(child<QPushButton>(w, "btnStop")->isEnabled());
  // An empty method name leaves the security level row blank rather than showing a caption with
  // nothing after it.
  EXPECT_TRUE(child<QLabel>(w, "pnlSecurityLevel")->text().isEmpty());
  ProgressReport r = report(kOpIdle);
  r.stats.identified_files = 1;
  w.refresh(r, 0);
  EXPECT_TRUE(child<QLabel>(w, "lblWipeMark")->isHidden());  // marks stay invisible
  w.finished("done");
  EXPECT_TRUE(child<QPushButton>(w, "btnStop")->isEnabled());  // Close works after the run
}

TEST(ProgressWindow, LongAndBrokenNamesKeepTheWindowSize) {
  test::qt_app();
  ProgressWindow w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QSize before = w.size();
  std::string path = "/srv";
  while (path.size() < 4000) path += "/f\xFF\xC3" + std::to_string(path.size());
  ProgressReport r = report(kOpFiles, path);
  r.stage_text = std::string(3000, 'S');
  ASSERT_TRUE(w.refresh(r, 0));
  QApplication::processEvents();
  // The window keeps its size: long texts are fitted into their labels instead of widening the
  // layout.
  EXPECT_EQ(w.size(), before);
  QLabel* object = child<QLabel>(w, "lblObject");
  EXPECT_LE(object->fontMetrics().horizontalAdvance(object->text()), object->contentsRect().width());
  // The path is cut from its front, so the file name at the end stays visible.
  EXPECT_TRUE(object->text().startsWith(QStringLiteral("/.../")));
  QLabel* stage = child<QLabel>(w, "lblStage");
  EXPECT_LE(stage->fontMetrics().horizontalAdvance(stage->text()), stage->contentsRect().width());
}

TEST(ProgressWindow, ElapsedAndSizeTexts) {
  EXPECT_EQ(elapsed_text(0), "00:00:00");
  EXPECT_EQ(elapsed_text(3661), "01:01:01");
  // Hours have no two-digit cap: 100 hours and 5 seconds reads 100:00:05.
  EXPECT_EQ(elapsed_text(100 * 3600 + 5), "100:00:05");
  // 1536 bytes is 1.5 KB, in the same one-decimal format the units tests use.
  EXPECT_EQ(window_size_text(1536), "1.5 " + silent_text("GENERIC_KBYTE"));
}

// RunWindows holds only pointers, so the five windows must outlive the front end built from it.
RunWindows make_windows(ProgressWindow& p, ConfirmDialog& c, ErrorDialog& e, RestartDialog& r, AutomationWindow& a) {
  return RunWindows{&p, &c, &e, &r, &a};
}

// Stop while the run's thread is busy in a long pass: the run's thread sees
// the request at its next poll, while the window thread keeps painting.
TEST(ProgressWindow, StopDuringALongPassReachesTheRun) {
  test::qt_app();
  ProgressWindow p;
  ConfirmDialog c(&p);
  ErrorDialog e(&p);
  RestartDialog r(&p);
  AutomationWindow a(&p);
  WindowFrontEnd front(make_windows(p, c, e, r, a));
  RunStats stats;
  RunFlags flags;
  front.attach(&stats, &flags);
  p.show();
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::atomic<bool> stopped{false};
  // The worker thread plays the run: each block publishes progress through the front end and then
  // polls for a stop, as a real pass would.
  std::thread run([&] {
    // A pass of "blocks" that never ends by itself within the test's life.
    for (int i = 0; i < 10'000'000 && !stopped; ++i) {
      front.operation_code = kOpFiles;
      front.current_object = "/srv/big.bin";
      front.item_fraction = (i % 1000) / 1000.0;
      front.byte_count = static_cast<uint64_t>(i) * 65536;
      front.ReportProgress();
      ++blocks;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Only a user stop ends the loop; any other answer of take_stop lets the pass go on.
      if (front.take_stop() == StopRequest::user) stopped = true;
    }
    done = true;
  });
  // Three refreshes prove the window thread is already painting the worker's reports before Stop
  // is pressed.
  QTRY_VERIFY_WITH_TIMEOUT(p.refresh_count() >= 3, 20000);
  QPushButton* stop = p.findChild<QPushButton*>(QStringLiteral("btnStop"));
  ASSERT_NE(stop, nullptr);
  QTest::mouseClick(stop, Qt::LeftButton);
  // QTRY keeps processing events while it waits, so the window goes on handling reports and the
  // click's effect reaches the worker.
  QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
  run.join();
  EXPECT_TRUE(stopped.load());
  // Far fewer than ten million blocks shows the pass ended because of the stop, not because it ran
  // out.
  EXPECT_LT(blocks.load(), 10'000'000);
}

}  // namespace
}  // namespace vp
