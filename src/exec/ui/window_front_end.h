// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run's front end when there is a display: the progress window and the
// dialogs. The run controller calls it on the run's own thread; everything a
// window does happens on the window thread, so the window repaints and takes
// Stop while a block is being written. Progress is handed over as the latest
// report (older ones that were not painted yet are of no use); questions wait
// for their answer.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "exec/run_controller.h"
#include "exec/run_front_end.h"
#include "exec/ui/automation_window.h"
#include "exec/ui/progress_report.h"

class QTimer;

namespace vp {

class ProgressWindow;
class ConfirmDialog;
class ErrorDialog;
class RestartDialog;

struct RunWindows {
  ProgressWindow* progress = nullptr;
  ConfirmDialog* confirm = nullptr;
  ErrorDialog* error = nullptr;
  RestartDialog* restart = nullptr;
  AutomationWindow* automation = nullptr;
};

class WindowFrontEnd : public QObject, public RunFrontEnd {
  Q_OBJECT
 public:
  // Lives on the window thread (the thread that creates it).
  explicit WindowFrontEnd(RunWindows windows);
  ~WindowFrontEnd() override;

  // Called by the run controller (any thread).
  void ReportProgress() override;
  void ReportError() override;
  int Confirm(const ConfirmQuestion& question) override;
  bool AskYesNo(const std::string& text) override;
  bool CanAsk() const override { return !display_lost_.load(); }
  void Message(const std::string& text, MessageKind kind) override;
  void Finished(const std::string& caption) override;
  void JobStarted(const JobOptions& options) override;
  void ApplyAutomation(JobOptions& options) override;
  RestartAnswer AskRestart(const std::vector<RestartItem>& items) override;

  // The statistics the window shows; read on the run's thread at each report.
  void attach(const RunStats* stats, const RunFlags* flags);
  // The Stop button's request, taken once (run's thread).
  StopRequest take_stop();
  // The display went away: no window answers any more; questions get the
  // answers of a run nobody watches. Any thread.
  void display_lost();
  bool lost() const { return display_lost_.load(); }
  // Written once on the run's thread after the display went away (the log).
  std::function<void(const std::string&)> note;
  // The display name of a job's method.
  std::function<std::string(const std::string&)> method_name;
  // The run is over and the user closed the window (or it closes itself).
  std::function<void()> on_closed;
  // The run controller ended (window thread): closes the window when the job
  // asked for that, or the session is ending, else waits for Close.
  void run_ended();
  // Stop signals (Ctrl-C, the end of the session) reach the run only between
  // blocks and items; while the run waits for an answer in a window they
  // would wait with it. From this call on (window thread), a pending signal
  // ends the question open in a window (silent's own or the helper
  // library's) with the answer of a run nobody watches, and further
  // questions get that answer without a window until the run has taken the
  // signal. After the end of the session no question is shown again and the
  // window closes when the run ends.
  void watch_stop_signals();
  // The run took the end of the session (run's thread).
  void session_ended() { session_ending_ = true; }

 private:
  template <typename T>
  T on_window(std::function<T()> call, T unattended);
  // on_window for a question: one a stop signal may end (above).
  template <typename T>
  T ask_on_window(std::function<T()> call, T unattended);
  void check_stop_signal();
  void apply_latest();
  void note_lost_once();

  RunWindows w_;
  const RunStats* stats_ = nullptr;
  const RunFlags* flags_ = nullptr;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> display_lost_{false};
  std::atomic<bool> lost_noted_{false};
  std::atomic<bool> session_ending_{false};
  int asking_ = 0;             // questions open on the window thread
  bool question_ended_ = false;  // a stop signal closed the open question
  QTimer* signal_watch_ = nullptr;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<ProgressReport> latest_;
  bool apply_posted_ = false;
  QTimer* retry_ = nullptr;
  // Automation: the job's options as read, and the user's choice over them.
  std::mutex options_mutex_;
  JobOptions job_options_;
  std::optional<AutomationChoice> automation_;
};

}  // namespace vp
