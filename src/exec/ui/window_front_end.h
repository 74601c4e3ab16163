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
  // asked for that, else waits for Close.
  void run_ended();

 private:
  template <typename T>
  T on_window(std::function<T()> call, T unattended);
  void apply_latest();
  void note_lost_once();

  RunWindows w_;
  const RunStats* stats_ = nullptr;
  const RunFlags* flags_ = nullptr;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> display_lost_{false};
  std::atomic<bool> lost_noted_{false};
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
