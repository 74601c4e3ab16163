// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/ui/gui_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "platform/display.h"
#include "ui/look.h"

namespace vp::helper {

namespace {

bool is_widget_application(QCoreApplication* app) { return qobject_cast<QApplication*>(app) != nullptr; }

// The application the library made when the program had none. It stays to
// the end of the process: the program may call again at any time, and
// destroying it while the program unloads is a crash in waiting.
QApplication* create_own_application() {
  static int argc = 1;
  static char arg0[] = "purgodll";
  static char* argv[] = {arg0, nullptr};
  auto* app = new QApplication(argc, argv);
  ui::apply_plain_look(*app);
  return app;
}

}  // namespace

bool windows_available() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr) return is_widget_application(app);
  if (!display_reachable()) return false;
  static QApplication* own = create_own_application();
  return own != nullptr;
}

bool on_window_thread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void run_on_window_thread(const std::function<void()>& call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || on_window_thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(app, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

void let_windows_work() {
  if (on_window_thread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace vp::helper
