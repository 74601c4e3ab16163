// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/ui/window_hooks.h"


#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "exec/erase_log.h"
#include "exec/exit_codes.h"
#include "exec/instance.h"
#include "exec/ui/automation_window.h"
#include "exec/ui/confirm_dialog.h"
#include "exec/ui/error_dialog.h"
#include "exec/ui/progress_window.h"
#include "exec/ui/restart_dialog.h"
#include "exec/ui/wait_window.h"
#include "exec/ui/window_front_end.h"
#include "exec/window_texts.h"
#include "platform/display.h"
#include "platform/folders.h"
#include "platform/process_end.h"
#include "ui/look.h"
#include "ui/translate.h"

namespace vp {

namespace {

int g_argc = 1;
char g_arg0[] = "silent";
char* g_argv[] = {g_arg0, nullptr};

// What the process is doing when the display goes away.
enum class Phase { before_run, running, after_run };
std::atomic<Phase> g_phase{Phase::before_run};
std::atomic<WindowFrontEnd*> g_front{nullptr};
std::atomic<int> g_final_code{exit_code::ok};
QtMessageHandler g_previous = nullptr;

// The window toolkit ends the process when its display connection breaks.
// The erase must not end with it: the window thread stops here for good, the
// run goes on without windows, and the run's thread ends the process with
// the run's exit code once it is done.
void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool broke = message.contains(QStringLiteral("X11 connection broke")) ||
                     message.contains(QStringLiteral("Wayland display connection"));
  if (!broke) {
    if (g_previous) g_previous(type, context, message);
    return;
  }
  const std::string line = window_text("WIN_DISPLAYLOST");
  switch (g_phase.load()) {
    case Phase::before_run:
      std::fprintf(stderr, "%s\n", line.c_str());
      end_process_now(exit_code::aborted);
    case Phase::after_run:
      end_process_now(g_final_code.load());
    case Phase::running:
      if (WindowFrontEnd* front = g_front.load()) front->display_lost();
      park_thread_forever();
  }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// fontconfig and the desktop bus keep caches for the life of the process
// that they never free; a sanitizer build of silent would report them after
// every run with windows.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

WindowRunHooks::WindowRunHooks() = default;

WindowRunHooks::~WindowRunHooks() {
  automation_.reset();
  restart_.reset();
  error_.reset();
  confirm_.reset();
  progress_.reset();
  wait_.reset();
  app_.reset();
}

void WindowRunHooks::load_texts(const ProcessSettings& settings) {
  RunHooks::load_texts(settings);
  stealth_ = settings.stealth();
  network_ = settings.network();
}

bool WindowRunHooks::open_windows() {
  if (app_) return true;
  if (tried_ || stealth_) return false;
  tried_ = true;
  std::string why;
  if (!display_reachable(&why)) {
    // A display was asked for and cannot be had: said once, then the console.
    const std::optional<std::string> display = process_environment()("DISPLAY");
    if (display && !display->empty())
      std::fprintf(stderr, "%s %s\n", window_text("WIN_NODISPLAY").c_str(), why.c_str());
    return false;
  }
  g_previous = qInstallMessageHandler(on_qt_message);
  app_ = std::make_unique<QApplication>(g_argc, g_argv);
  ui::apply_plain_look(*app_);
  return true;
}

WaitWindow* WindowRunHooks::wait_window() {
  if (!open_windows()) return nullptr;
  if (!wait_) {
    wait_ = std::make_unique<WaitWindowQt>(network_);
    ui::translate_form(wait_.get());
  }
  return wait_.get();
}

void WindowRunHooks::create_windows(const ProcessSettings& settings) {
  RunHooks::create_windows(settings);
  if (!open_windows()) return;
  wait_.reset();
  progress_ = std::make_unique<ProgressWindow>();
  confirm_ = std::make_unique<ConfirmDialog>(progress_.get());
  error_ = std::make_unique<ErrorDialog>(progress_.get());
  restart_ = std::make_unique<RestartDialog>(progress_.get());
  automation_ = std::make_unique<AutomationWindow>(progress_.get());
  for (QWidget* w : std::initializer_list<QWidget*>{progress_.get(), confirm_.get(), error_.get(), restart_.get(),
                                                    automation_.get()})
    ui::translate_form(w);
  progress_->show();
}

int WindowRunHooks::run_jobs(ProcessSettings& settings, SingleInstance& instance) {
  instance_ = &instance;
  const int code = RunHooks::run_jobs(settings, instance);
  instance_ = nullptr;
  return code;
}

RunOutcome WindowRunHooks::run_controller(RunEnvironment env, const ProcessSettings& settings,
                                          const MethodName& method_name) {
  if (!app_ || !progress_) return RunHooks::run_controller(std::move(env), settings, method_name);
  WindowFrontEnd front(RunWindows{progress_.get(), confirm_.get(), error_.get(), restart_.get(), automation_.get()});
  front.method_name = method_name;
  std::function<StopRequest()> outer = env.external_stop;
  env.external_stop = [&front, outer] {
    const StopRequest r = front.take_stop();
    if (r != StopRequest::none) return r;
    const StopRequest o = outer ? outer() : StopRequest::none;
    if (o == StopRequest::session_end) front.session_ended();
    return o;
  };
  // What the run says on standard error is what a person must know: the
  // window shows it at the end too, each line once.
  std::mutex notes_mutex;
  std::vector<std::string> notes;
  if (env.error_line) {
    env.error_line = [plain = env.error_line, &notes_mutex, &notes](const std::string& line) {
      plain(line);
      std::lock_guard lock(notes_mutex);
      if (notes.size() < 200 && std::find(notes.begin(), notes.end(), line) == notes.end()) notes.push_back(line);
    };
  }
  std::function<void(const std::string&)> error_line = env.error_line;
  env.front = &outer_front(front);
  RunController controller(std::move(env));
  front.attach(&controller.stats(), &controller.flags());
  front.note = [&controller, error_line](const std::string& line) {
    controller.log().error_line(line);
    if (error_line) error_line(line);
  };
  front.on_closed = [this] { app_->quit(); };
  g_front = &front;
  g_phase = Phase::running;
  front.watch_stop_signals();

  RunOutcome outcome;
  const auto started = std::chrono::steady_clock::now();
  std::thread worker([&] {
    outcome = controller.run();
    const int code = exit_code_of(outcome);
    g_final_code = code;
    // The window thread stopped with the display: nobody else ends the process.
    if (front.lost()) end_process_now(code);
    RunEnd end;
    end.items_erased = outcome.items_erased;
    end.items_not_erased = outcome.items_failed;
    end.bytes = outcome.bytes_erased;
    end.elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    end.log_path = controller.log().path();
    {
      std::lock_guard lock(notes_mutex);
      end.notes = notes;
    }
    // The work is over: a queued or scheduled run need not wait until
    // somebody closes this window.
    if (instance_ != nullptr) instance_->release();
    QMetaObject::invokeMethod(
        &front,
        [this, &front, end, outer] {
          g_phase = Phase::after_run;
          progress_->show_end(end);
          front.run_ended();
          // While the end stays on the screen, a controller's abort or a
          // stop signal still closes it.
          if (!outer) return;
          auto* watch = new QTimer(&front);
          QObject::connect(watch, &QTimer::timeout, &front, [this, outer, watch] {
            if (outer() == StopRequest::none) return;
            watch->stop();
            app_->quit();
          });
          watch->start(200);
        },
        Qt::QueuedConnection);
  });
  app_->exec();
  worker.join();
  // A measurement for developers: how responsive the window stayed.
  if (const std::optional<std::string> gaps = process_environment()("VP_WINDOW_GAPS"); gaps && !gaps->empty())
    std::fprintf(stderr,
                 "window: longest gap between timer ticks %lld ms, between item bar repaints %lld ms "
                 "(ended %lld ms after start, bar at %d %%)\n",
                 static_cast<long long>(progress_->longest_tick_gap_ms()),
                 static_cast<long long>(progress_->longest_paint_gap_ms()),
                 static_cast<long long>(progress_->longest_paint_gap_end_ms()), progress_->longest_paint_gap_value());
  g_phase = Phase::after_run;
  g_front = nullptr;
  progress_->hide();
  return outcome;
}

}  // namespace vp
