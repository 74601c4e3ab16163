// SPDX-License-Identifier: GPL-3.0-or-later
// The run controller with the windows as its front end, on its own thread as
// silent runs it: Stop pressed during a real multi-pass overwrite ends the
// run as stopped, and the file whose passes did not finish stays; the
// restart dialog's "now" ends the session, never the machine.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "../exec/test_run_fixture.h"
#include "common/texts.h"
#include "exec/exit_codes.h"
#include "exec/ui/automation_window.h"
#include "exec/ui/confirm_dialog.h"
#include "exec/ui/error_dialog.h"
#include "exec/ui/progress_window.h"
#include "exec/ui/restart_dialog.h"
#include "exec/ui/window_front_end.h"
#include "qt_app.h"

namespace vp::test {
namespace {

class WindowRun : public RunSandbox {};

TEST_F(WindowRun, StopDuringARealPassEndsTheRunAsStopped) {
  qt_app();
  {
    std::ofstream big(root_ / "big.bin", std::ios::binary);
    const std::string block(1 << 20, 'M');
    for (int i = 0; i < 64; ++i) big << block;
  }
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "big.bin").string() + "\"\n",
                         "METHOD Gutmann.met\nALLOW_INTERRUPT 1\nERASE_INTERRUPT 0\n");
  ProgressWindow progress;
  ConfirmDialog confirm(&progress);
  ErrorDialog error(&progress);
  RestartDialog restart(&progress);
  AutomationWindow automation(&progress);
  WindowFrontEnd front(RunWindows{&progress, &confirm, &error, &restart, &automation});
  RunEnvironment env = environment();
  env.front = &front;
  env.job_path = j.string();
  env.external_stop = [&front] { return front.take_stop(); };
  RunController controller(std::move(env));
  front.attach(&controller.stats(), &controller.flags());
  progress.show();

  std::atomic<bool> done{false};
  RunOutcome out;
  std::thread run([&] {
    out = controller.run();
    done = true;
  });
  auto* item = progress.findChild<QProgressBar*>(QStringLiteral("barItem"));
  ASSERT_NE(item, nullptr);
  // Under way: the item bar moves while the passes are written.
  QTRY_VERIFY_WITH_TIMEOUT(item->value() > 0 || done.load(), 120000);
  EXPECT_FALSE(done.load()) << "the run ended before Stop could be pressed";
  QTest::mouseClick(progress.findChild<QPushButton*>(QStringLiteral("btnStop")), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(done.load(), 300000);
  run.join();
  EXPECT_TRUE(out.aborted);
  EXPECT_EQ(exit_code_for(out), exit_code::aborted);
  EXPECT_TRUE(progress.is_finished());
  // Its passes did not all finish: the file is kept, not reported erased.
  EXPECT_TRUE(fs::exists(root_ / "big.bin"));
  EXPECT_NE(log().find(silent_text("LOG_USER_ABORT")), std::string::npos) << log();
  EXPECT_GE(controller.stats().items_not_erased, 1u) << log();
}

// A file another program holds open for writing goes at the next log-on: the
// dialog's "now" asks for the session's end (recorded here), and the job's
// own "shut down instead of restarting" does not turn it into a shutdown.
TEST_F(WindowRun, RestartDialogsNowLogsOffAndNeverRestarts) {
  qt_app();
  write_file(root_ / "T" / "busy.txt", "BUSY DATA");
  const int holder = ::open((root_ / "T" / "busy.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(holder, 0);
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "T" / "busy.txt").string() + "\"\n",
                         "SHUTDOWNINSTEADRESTART 1\n");
  ProgressWindow progress;
  ConfirmDialog confirm(&progress);
  ErrorDialog error(&progress);
  RestartDialog restart(&progress);
  AutomationWindow automation(&progress);
  WindowFrontEnd front(RunWindows{&progress, &confirm, &error, &restart, &automation});
  RunEnvironment env = environment();
  env.front = &front;
  env.job_path = j.string();
  env.app_data = (root_ / "appdata").string();
  env.autostart_entry = (root_ / "autostart" / "entry.desktop").string();
  env.external_stop = [&front] { return front.take_stop(); };
  RunController controller(std::move(env));
  front.attach(&controller.stats(), &controller.flags());
  progress.show();

  std::atomic<bool> done{false};
  int asked = 0;
  // Polled by a timer of this test (not left behind for later tests): the
  // restart dialog, when it comes up, is answered "now".
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != &restart || !restart.isVisible()) return;
    ++asked;
    QTest::mouseClick(restart.now_button(), Qt::LeftButton);
  });
  poll.start(20);
  RunOutcome out;
  std::thread run([&] {
    out = controller.run();
    done = true;
  });
  QTRY_VERIFY_WITH_TIMEOUT(done.load(), 120000);
  run.join();
  ::close(holder);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(final_.actions(), std::vector<std::string>{"logoff"});
  // Scheduled for the next log-on: the autostart entry is there.
  EXPECT_TRUE(fs::exists(root_ / "autostart" / "entry.desktop"));
}

}  // namespace
}  // namespace vp::test
