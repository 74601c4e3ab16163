// The run controller with the windows as its front end, on its own thread as
// silent runs it: Stop pressed during a real multi-pass overwrite ends the
// run as stopped, and the file whose passes did not finish stays.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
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

}  // namespace
}  // namespace vp::test
