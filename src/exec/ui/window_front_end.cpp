// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/ui/window_front_end.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <memory>

#include "exec/ui/confirm_dialog.h"
#include "exec/ui/error_dialog.h"
#include "exec/ui/progress_window.h"
#include "exec/ui/restart_dialog.h"
#include "common/texts.h"
#include "exec/window_texts.h"
#include "platform/terminal.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp {

namespace {

// Uses a steady clock, so a change of the wall clock cannot upset the refresh throttle that
// receives this time.
int64_t monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

ui::MsgKind msg_kind(MessageKind kind) {
  switch (kind) {
    case MessageKind::information: return ui::MsgKind::information;
    case MessageKind::warning: return ui::MsgKind::warning;
    case MessageKind::error: return ui::MsgKind::error;
  }
  // Reached only for a value outside the enum's listed cases.
  return ui::MsgKind::information;
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(RunWindows windows) : w_(windows) {
  // Single-shot, so it repaints the last report that the throttle dropped.
  retry_ = new QTimer(this);
  retry_->setSingleShot(true);
  connect(retry_, &QTimer::timeout, this, [this] { apply_latest(); });
  // Runs on the window thread; the atomic flag is read and cleared by take_stop() on the run's
  // thread.
  w_.progress->on_stop = [this] { stop_requested_ = true; };
  w_.progress->on_close = [this] {
    if (on_closed) on_closed();
  };
  w_.progress->on_automation = [this] {
    {
      std::lock_guard lock(options_mutex_);
      // Loads the dialog under the lock, but exec() runs without it, so ApplyAutomation() on the
      // run's thread is not blocked while the dialog is open.
      w_.automation->load(automation_ ? *automation_ : AutomationChoice::of(job_options_));
    }
    if (w_.automation->exec() == QDialog::Accepted) {
      std::lock_guard lock(options_mutex_);
      automation_ = w_.automation->choice();
    }
  };
}

WindowFrontEnd::~WindowFrontEnd() = default;

void WindowFrontEnd::attach(const RunStats* stats, const RunFlags* flags) {
  stats_ = stats;
  flags_ = flags;
}

StopRequest WindowFrontEnd::take_stop() {
  note_lost_once();
  // exchange(false) turns one press of Stop into exactly one StopRequest::user.
  return stop_requested_.exchange(false) ? StopRequest::user : StopRequest::none;
}

void WindowFrontEnd::display_lost() {
  {
    std::lock_guard lock(mutex_);
    display_lost_ = true;
  }
  // Wakes any on_window() waiting for an answer, so it returns the unattended value.
  answered_.notify_all();
}

void WindowFrontEnd::note_lost_once() {
  // lost_noted_.exchange(true) lets only the first caller after the loss write the note.
  if (!display_lost_.load() || lost_noted_.exchange(true)) return;
  if (note) note(window_text("WIN_DISPLAYLOST"));
}

template <typename T>
T WindowFrontEnd::on_window(std::function<T()> call, T unattended) {
  note_lost_once();
  if (display_lost_.load()) return unattended;
  // On the window thread the call runs directly; queuing it and waiting would block the very event
  // loop that has to run it.
  if (QThread::currentThread() == thread()) return call();
  // The answer's slot outlives this call: when the display goes away the
  // queued call may still run later, or never.
  struct Slot {
    std::optional<T> result;
  };
  auto slot = std::make_shared<Slot>();
  QMetaObject::invokeMethod(
      this,
      [this, slot, call] {
        // If the display went away before this queued call ran, no window is touched; the waiter
        // is woken by display_lost().
        if (display_lost_.load()) return;
        T value = call();
        {
          std::lock_guard lock(mutex_);
          slot->result = value;
        }
        answered_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return slot->result.has_value() || display_lost_.load(); });
  if (!slot->result) {
    // The window thread is gone with the display; the call above never runs.
    lock.unlock();
    note_lost_once();
    return unattended;
  }
  return *slot->result;
}

template <typename T>
T WindowFrontEnd::ask_on_window(std::function<T()> call, T unattended) {
  return on_window<T>(
      [this, call, unattended] {
        // While the session ends or a stop signal is pending, no window is shown and the
        // unattended answer is given.
        if (session_ending_.load() || peek_stop_signal() != StopSignal::none) return unattended;
        ++asking_;
        // check_stop_signal() sets question_ended_ when it rejects the open dialog; the dialog's
        // own answer is then discarded for the unattended one. It is cleared again afterwards, so
        // the next question starts clean.
        question_ended_ = false;
        T value = call();
        const bool ended = question_ended_;
        question_ended_ = false;
        --asking_;
        return ended ? unattended : value;
      },
      unattended);
}

void WindowFrontEnd::watch_stop_signals() {
  // Idempotent: later calls keep the one timer, which polls every 100 ms.
  if (signal_watch_ != nullptr) return;
  signal_watch_ = new QTimer(this);
  connect(signal_watch_, &QTimer::timeout, this, [this] { check_stop_signal(); });
  signal_watch_->start(100);
}

void WindowFrontEnd::check_stop_signal() {
  const StopSignal pending = peek_stop_signal();
  if (pending == StopSignal::none) return;
  if (pending == StopSignal::session_end) session_ending_ = true;
  // The question the run (or the helper library, on the run's behalf) waits
  // for. Windows that only show work going on are left to that work.
  QWidget* modal = QApplication::activeModalWidget();
  auto* dialog = qobject_cast<QDialog*>(modal);
  // The progress window and dialogs marked vpShowsWork are left open; only questions are rejected.
  if (dialog == nullptr || modal == static_cast<QWidget*>(w_.progress) ||
      dialog->property("vpShowsWork").toBool())
    return;
  // Only a question opened through ask_on_window() is marked; another dialog is just rejected.
  if (asking_ > 0) question_ended_ = true;
  dialog->done(QDialog::Rejected);
}

void WindowFrontEnd::ReportProgress() {
  note_lost_once();
  if (display_lost_.load()) return;
  ProgressReport r;
  r.stage_text = stage_text;
  r.current_object = current_object;
  r.operation_code = operation_code;
  r.item_fraction = item_fraction;
  r.byte_count = byte_count;
  r.overall_fraction = overall_fraction;
  r.pass_number = pass_number;
  r.pass_count = pass_count;
  // Stats and flags are copied here on the run's thread, where they live.
  if (stats_) r.stats = *stats_;
  if (flags_) r.stopped = flags_->any_stop();
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    latest_ = std::move(r);
    // Posts only when no apply is queued yet. Five reports before the window thread runs give one
    // queued call, and that call paints the fifth.
    post = !apply_posted_;
    apply_posted_ = true;
  }
  if (QThread::currentThread() == thread()) {
    apply_latest();
  } else if (post) {
    QMetaObject::invokeMethod(this, [this] { apply_latest(); }, Qt::QueuedConnection);
  }
}

void WindowFrontEnd::apply_latest() {
  std::optional<ProgressReport> r;
  {
    std::lock_guard lock(mutex_);
    r = latest_;
    // Clearing the flag lets the next report post again; latest_ itself is kept, so the retry
    // timer repaints the same report.
    apply_posted_ = false;
  }
  if (!r) return;
  // refresh() returns false when the throttle drops the report; an already running retry is not
  // restarted.
  if (!w_.progress->refresh(*r, monotonic_ms()) && !retry_->isActive()) {
    // Dropped by the throttle: the last report of a burst is still shown,
    // once the 100 ms are over.
    retry_->start(static_cast<int>(RefreshThrottle::kIntervalMs));
  }
}

void WindowFrontEnd::ReportError() {
  // The question is copied on the run's thread before it is queued to the window.
  ErrorQuestion q{error_text, kind_text, system_message, allowed, abort_allowed};
  struct Answer {
    uint32_t decision;
    bool dont_show;
  };
  const Answer a = ask_on_window<Answer>(
      [this, q] {
        const uint32_t d = w_.error->ask(q);
        return Answer{d, w_.error->dont_show()};
      },
      Answer{kDecisionIgnore, false});
  decision = a.decision;
  dont_show_again = a.dont_show;
}

int WindowFrontEnd::Confirm(const ConfirmQuestion& question) {
  // Nobody to ask: the item stays (counted as declined, not erased).
  return ask_on_window<int>([this, question] { return w_.confirm->ask(question); }, kConfirmNo);
}

bool WindowFrontEnd::AskYesNo(const std::string& text) {
  return ask_on_window<bool>(
      [this, text] {
        // Only an explicit Yes counts; any other way out of the box is No.
        return ui::message_box(w_.progress, ui::from_bytes(text), ui::MsgKind::confirmation,
                               ui::kMsgYes | ui::kMsgNo) == ui::kMsgYes;
      },
      false);
}

void WindowFrontEnd::Message(const std::string& text, MessageKind kind) {
  // The bool is unused; ask_on_window() needs some answer type.
  ask_on_window<bool>(
      [this, text, kind] {
        ui::message_box(w_.progress, ui::from_bytes(text), msg_kind(kind), ui::kMsgOk);
        return true;
      },
      true);
}

void WindowFrontEnd::Finished(const std::string& caption) {
  // Read on the run's thread, where the flags and statistics live.
  EndState state = EndState::completed;
  // Completed only when the caption is the completed text and the stats, if attached, show nothing
  // left; otherwise stopped if any stop flag is set, else not completed. For example, the
  // completed caption with items left and no stop gives not_completed.
  if (caption != silent_text("GUI_WIPINGCOMPLETED") || (stats_ != nullptr && !nothing_left(*stats_)))
    state = flags_ != nullptr && flags_->any_stop() ? EndState::stopped : EndState::not_completed;
  on_window<bool>(
      [this, caption, state] {
        // The last pending report is painted before the end state replaces it.
        apply_latest();
        w_.progress->finished(caption, state);
        return true;
      },
      true);
}

void WindowFrontEnd::JobStarted(const JobOptions& options) {
  {
    std::lock_guard lock(options_mutex_);
    job_options_ = options;
    automation_.reset();  // a new job starts from its own options
  }
  // Without a method_name hook the raw method string is shown.
  const std::string name = method_name ? method_name(options.method) : options.method;
  on_window<bool>(
      [this, options, name] {
        w_.progress->job_started(options, name);
        return true;
      },
      true);
}

void WindowFrontEnd::ApplyAutomation(JobOptions& options) {
  std::lock_guard lock(options_mutex_);
  // Without a user choice the job's options stay as they are.
  if (automation_) automation_->apply(options);
}

RestartAnswer WindowFrontEnd::AskRestart(const std::vector<RestartItem>& items) {
  return ask_on_window<RestartAnswer>([this, items] { return w_.restart->ask(items); }, RestartAnswer::ignore);
}

void WindowFrontEnd::run_ended() {
  bool close = false;
  {
    std::lock_guard lock(options_mutex_);
    // Works on a copy so job_options_ keeps the options as read.
    JobOptions o = job_options_;
    if (automation_) automation_->apply(o);
    close = o.auto_close || o.auto_shutdown;
  }
  if (flags_ && flags_->restart_now) close = true;
  // A controller's abort ends the run and its window.
  if (flags_ && flags_->close_requested) close = true;
  // Nobody is left to read the window at the end of the session.
  if (session_ending_.load()) close = true;
  // A window already hidden leaves nobody to press Close, so the end is reported at once.
  if (close || !w_.progress->isVisible()) {
    if (on_closed) on_closed();
  }
}

}  // namespace vp
