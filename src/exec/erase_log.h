// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The erase log: a plain 8-bit text file, lines ended by CR LF, opened and
// closed for every line so that another program can read it while the job
// runs. The run controller writes the header and the closing line, the wipe
// engine one line per item and its outcome, the error sink errors and the
// user's decisions.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_time.h"

namespace vp {

// Answers to the write-failure question, numbered as the dialog's buttons.
enum class LogWriteAnswer : int { kNone = 0, kYes = 6, kNo = 7, kNoToAll = 9 };

// The job options that shape the log.
struct LogOptions {
  bool use_log = false;
  std::string log_file;  // the LOGFILE option as written in the job script
  bool append_log = false;
  bool errors_only = false;
};

// What the header reports: options of the job and the identification totals.
struct LogHeader {
  std::string security_level;  // display name of the job's erase method
  uint32_t buffer_size = 0;    // BUFFER_SIZE in bytes
  bool isaac = false;
  bool wipe_files = false;
  bool low_level_wipe = false;
  bool wipe_file_slack = false;
  bool recycle = false;
  bool scramble_file_properties = false;
  bool alternate_streams = false;
  bool allow_interrupt = false;
  uint64_t files = 0;
  uint64_t file_bytes = 0;
  uint64_t registry_entries = 0;
  uint64_t free_space_drives = 0;
  uint64_t free_bytes = 0;
};

// The log path of a LOGFILE value: one leading double quote removed, and
// then one trailing double quote. The bytes are otherwise kept as written.
std::string log_path_from_option(std::string_view value);

// size(n) of the log: "1024 Byte", "1.5 KB", "2.0 MB", one decimal above
// 1024 bytes.
std::string log_size_text(uint64_t bytes);

class EraseLog {
 public:
  // Asked when a line cannot be written: the question names the log, `error`
  // is the system's reason. The run controller answers it through its front
  // end (a stealth run answers No to All); without a question every failure
  // counts as No to All.
  using FailureQuestion = std::function<LogWriteAnswer(const std::string& message, int error)>;
  using Clock = std::function<LocalStamp()>;

  explicit EraseLog(FailureQuestion ask = {}, Clock clock = local_stamp_now);

  // Start of a job: takes the options, forgets the pending item and the
  // failure answer. Lines written from here until the header are held back
  // and written after it, so that the header (which needs the totals of
  // identification) still comes first.
  void begin_job(const LogOptions& options);

  // The header; writes a new log first when APPEND_LOG is off or the file
  // does not exist. Then writes the lines held back since begin_job.
  void write_header(const LogHeader& header);

  // End of the erase stage. Nothing is written after a stop: an
  // interrupted run has not finished erasing.
  void write_closing_line(bool stopped);

  // End of a job: lines still held back (the job ended before its header)
  // are written, after a title block when the log is new.
  void end_job();

  void write_line(std::string_view line);
  void item_line(std::string_view line);
  void info_line(std::string_view line);
  void error_line(std::string_view line);
  void mark_pending(std::string_view line);
  // <text> ( <Windows error text> <system message>)
  void error_with_system_message(std::string_view text, std::string_view system_message);

  // Convenience writers for the fixed lines.
  void item_file(std::string_view path);
  void item_folder(std::string_view path);
  void pending_folder(std::string_view path);
  void item_file_slack(std::string_view path);
  void item_free_space(std::string_view drive);
  void erased_ok();
  void not_completed();
  void user_skipped();
  void user_abort();
  void decision(uint32_t decision);  // 4 retry, 8 abort, 16 ignore
  void fatal_error(std::string_view system_message);
  // Error kind text, "  -  ", the system message on one line.
  void engine_error(int error_kind, std::string_view system_message);

  const std::string& path() const { return path_; }
  bool active() const { return options_.use_log; }
  // Lines of this job that never reached the file (the write failed and
  // was not retried with success); 0 while the log is complete.
  uint64_t lines_lost() const { return lines_lost_; }

 private:
  void write_to_file(const std::string& line);
  void emit(std::string_view line);
  void new_log();
  std::string stamp_line(std::string_view key);

  FailureQuestion ask_;
  Clock clock_;
  LogOptions options_;
  std::string path_;
  std::string pending_item_;
  bool pending_ = false;
  LogWriteAnswer failure_answer_ = LogWriteAnswer::kNone;
  uint64_t lines_lost_ = 0;
  bool header_written_ = false;
  std::vector<std::string> held_back_;
};

}  // namespace vp
