// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The option block of a job script: one value per option, its defaults, and
// setting an option by its script keyword.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vp {

inline constexpr int32_t kDefaultBufferSize = 524800;

struct JobOptions {
  std::string exclude;          // EXCLUDE: masks separated by ";"
  int32_t erase_older_then = -1;  // ERASEOLDERTHEN: days; off when not positive
  std::string priority;         // PRIORITY: HIGH, IDLE, REALTIME or normal
  std::string net_task_id;      // NETTASKID
  bool shutdown_instead_restart = false;
  bool auto_shutdown = false;
  bool keep_restore = false;
  bool self_destroy = false;
  bool auto_close = false;
  bool recycle = false;
  bool nsl_files = false;
  bool sl_files = false;
  bool show_overall = true;
  bool show_statistic = true;
  bool allow_interrupt = true;
  bool erase_interrupt = true;
  bool no_buffering = true;
  bool minimize = false;
  bool show_confirmations = true;
  bool spetial_file_conf = false;
  bool file_conf = true;
  bool folder_conf = true;
  bool append_log = false;
  bool log_errors_only = true;
  bool use_log = false;
  std::string log_file;  // LOGFILE
  bool safe_key = true;
  bool scramble_file_properties = true;
  std::string method;  // METHOD: method name; empty = default method
  int32_t buffer_size = kDefaultBufferSize;
  bool wipe_files = true;
  bool wipe_file_slack = true;
  bool low_level_wipe = true;
  bool alternate_streams = true;  // ALTERNATE_STEAMS
  bool isaac = true;              // ISACC
  bool auto_restart = false;
  bool show_errors = true;
  // Set after reading in stealth mode: no restart dialog.
  bool no_restart_dialog = false;

  bool operator==(const JobOptions&) const = default;

  void reset() { *this = JobOptions{}; }

  // Sets one option from its keyword as a script writes it ("SLFILES",
  // "LOGFILE", "KEEP_RESTORE"; case-insensitive, blanks around ignored) and
  // a value in script form ("1", "0", a number, a name, a path; quoted or
  // not). Returns 0, or the script's code for the failure: 33 for a bad
  // number or switch, 7 for a missing METHOD name, 10 for an unterminated
  // quoted value, 2 for an unknown keyword.
  int32_t set(std::string_view keyword, std::string_view value);

  // Derived settings, after the whole program is read.
  int32_t effective_buffer_size() const { return buffer_size; }
  bool write_through() const { return no_buffering; }

  // Forces the stealth settings whatever the script said.
  void apply_stealth();
};

// Reads one normalized top-level line as an option. `matched` tells whether
// the line is an option line at all; the result is 0 or the error code.
int32_t parse_option_line(JobOptions& options, const std::string& line, bool& matched);

// The settings stealth mode forces, as keyword -> value in script form, in the
// order they are applied.
const std::vector<std::pair<std::string, std::string>>& stealth_overrides();

}  // namespace vp
