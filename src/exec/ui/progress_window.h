// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The progress window of a run: overall and item bars, the statistics rows
// with their check marks, the rate, the elapsed time, the method line, and
// the Stop, Minimize and "Change Automation..." buttons.
#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <string>
#include <vector>

#include "exec/ui/progress_report.h"
#include "lang/options.h"
#include "platform/desktop_notification.h"

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace vp {

// How a run ended, as the window says it: only a run that did all it was
// asked to is "Done".
enum class EndState { completed, stopped, not_completed };

// What the window shows once the run is over: the totals, where the log is,
// and the lines the run met that a person must know (items left and why,
// storage that may keep old copies), one short line each.
struct RunEnd {
  uint64_t items_erased = 0;
  uint64_t items_not_erased = 0;
  uint64_t bytes = 0;
  int64_t elapsed_ms = 0;
  std::string log_path;
  std::vector<std::string> notes;
};

class ProgressWindow : public QDialog {
  Q_OBJECT
 public:
  explicit ProgressWindow(QWidget* parent = nullptr);

  // The options of the job that starts (statistics, overall bar, Stop).
  void job_started(const JobOptions& options, const std::string& method_name);
  // Refresh: applies the report unless the throttle drops it; `now_ms` is a
  // monotonic clock. Returns whether the window was refreshed.
  bool refresh(const ProgressReport& report, int64_t now_ms);
  // The run is over: caption, header, Close button. Bars of a run that did
  // not complete stay where the work ended.
  void finished(const std::string& caption, EndState state = EndState::completed);
  // The totals and notes of the run, shown under the statistics.
  void show_end(const RunEnd& end);
  EndState end_state() const { return end_state_; }
  bool is_finished() const { return finished_; }

  // Stop (or Close once the run is over) and Change Automation...
  std::function<void()> on_stop;
  std::function<void()> on_close;
  std::function<void()> on_automation;
  // Opens the log in the desktop's viewer; false when nothing could open
  // it (the window then says where the log is). Replaced by tests.
  std::function<bool(const QString& path)> open_log;
  // Tells the desktop how a run ended that took a while and ended while
  // this window was not in front. Replaced by tests.
  std::function<void(const DesktopNotification&)> notify;

  int refresh_count() const { return refreshes_; }
  // The longest gap between two paints of the item bar, in milliseconds.
  int64_t longest_paint_gap_ms() const { return longest_gap_; }
  // When that gap ended (ms after the window was made) and the bar's value then.
  int64_t longest_paint_gap_end_ms() const { return longest_gap_end_; }
  int longest_paint_gap_value() const { return longest_gap_value_; }
  // The longest gap between two ticks of the 100 ms timer during the run:
  // how long the window thread was ever kept from repainting.
  int64_t longest_tick_gap_ms() const { return longest_tick_gap_; }

  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Row {
    QLabel* caption = nullptr;
    QLabel* value = nullptr;
    QLabel* mark = nullptr;
    QString full_caption;
  };
  Row make_row(const char* key, const char* name, QGridLayout* grid, int row);
  void set_row(Row& row, const QString& value, bool enabled, bool bold);
  void show_mark(Row& row, bool shown);
  void set_object_text(const std::string& object);
  void set_rate(bool greyed, uint64_t bytes_per_s);
  void set_item_caption(int32_t pass, int32_t passes);
  void update_time_left(double fraction, int64_t now_ms);
  void update_rate(uint64_t bytes, int64_t now_ms);
  void tick();
  void fit_captions();
  QString caption_for(uint32_t op, const ProgressReport& r) const;

  QProgressBar* overall_ = nullptr;
  QLabel* no_overall_ = nullptr;
  QLabel* stats_header_ = nullptr;
  QLabel* no_stats_ = nullptr;
  QWidget* stats_box_ = nullptr;
  Row files_, registry_, scramble_, free_;
  QLabel* rate_caption_ = nullptr;
  QLabel* rate_ = nullptr;
  QLabel* elapsed_caption_ = nullptr;
  QLabel* elapsed_ = nullptr;
  QLabel* left_caption_ = nullptr;
  QLabel* left_ = nullptr;
  QLabel* overall_caption_ = nullptr;
  QLabel* item_caption_ = nullptr;
  QWidget* end_box_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* notes_ = nullptr;
  QLabel* log_ = nullptr;
  QPushButton* open_log_ = nullptr;
  QLabel* now_header_ = nullptr;
  QLabel* stage_ = nullptr;
  QLabel* object_ = nullptr;
  QProgressBar* item_ = nullptr;
  QLabel* method_ = nullptr;
  QPushButton* automation_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* minimize_ = nullptr;
  QTimer* timer_ = nullptr;

  JobOptions options_;
  RefreshThrottle throttle_;
  QElapsedTimer since_created_;
  int64_t sample_ms_ = -1;
  uint64_t sample_bytes_ = 0;
  uint64_t bytes_per_s_ = 0;
  int64_t job_start_ms_ = -1;
  EndState end_state_ = EndState::completed;
  QString end_caption_;
  std::string log_path_;
  std::string object_text_;
  bool finished_ = false;
  int refreshes_ = 0;
  QElapsedTimer paint_clock_;
  int64_t last_paint_ = -1;
  int64_t longest_gap_ = 0;
  int64_t longest_gap_end_ = 0;
  int longest_gap_value_ = 0;
  int64_t last_tick_ = -1;
  int64_t longest_tick_gap_ = 0;
};

// "h:mm:ss" with every part at least two digits; hours may grow.
std::string elapsed_text(int64_t seconds);
// Sizes as every window writes them (ui::size_text).
std::string window_size_text(uint64_t bytes);
// Whether a job's statistics hold nothing that stayed: no item failed,
// was declined or refused, no library call left work undone.
bool nothing_left(const RunStats& stats);

}  // namespace vp
