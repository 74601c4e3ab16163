// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run controller's progress and decision sink: the one PurgoMsg of a run.
// It keeps the decision rules (error lines in the log, stop flags, the muted
// state of a self-destroying script, "do not show again", stealth answers)
// and hands to the front end only what a person is to see or answer.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "exec/run_front_end.h"
#include "exec/run_state.h"
#include "job/purgo_msg.h"

namespace vp {

class EraseLog;

// The job options the sink reads.
struct SinkOptions {
  bool show_errors = true;
  bool allow_interrupt = true;
  bool show_confirmations = true;
  bool file_conf = true;
  bool folder_conf = true;
  bool spetial_file_conf = false;
};

class RunSink : public PurgoMsg {
 public:
  RunSink(RunFlags& flags, RunStats& stats, RunFrontEnd* front, EraseLog* log);

  // Per job: options as read (stealth overrides applied), and the remembered
  // answers reset.
  void begin_job(const SinkOptions& options);
  // The overall progress of file work, from the erase stage: given the
  // current object and its item fraction.
  using FileProgress = std::function<double(const std::string& object, double item_fraction)>;
  void set_file_progress(FileProgress overall) { file_progress_ = std::move(overall); }

  void ReportError() override;
  void ReportProgress() override;
  int32_t ConfirmErase(const std::string& path, bool is_folder, bool special) override;

  // Progress report without engine work (stage texts of the controller).
  void stage(const std::string& text, const std::string& object = {}, uint32_t op = kOpFiles);

 private:
  uint32_t decide();
  double overall_for_report();

  RunFlags& flags_;
  RunStats& stats_;
  RunFrontEnd* front_;
  EraseLog* log_;
  SinkOptions options_;
  FileProgress file_progress_;
  bool dont_show_again_ = false;
  int remembered_confirm_ = 0;  // 0, kConfirmYesToAll or kConfirmNoToAll
};

// A time in the confirmation's table: year/month/day h:mm:ss, hour 0 as
// "12 AM", hours 13 to 23 less twelve with "PM", other hours without suffix.
std::string confirm_date_text(std::time_t when);

// The system's message for an error number, on one line.
std::string system_message_line(uint32_t error);

}  // namespace vp
