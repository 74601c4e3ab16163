// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The flags and statistics of one silent run, shared by the run controller,
// its sink and the erase stage. Single thread: nothing here is locked.
#include <cstdint>
#include <string>
#include <vector>

namespace vp {

struct RunFlags {
  bool stop_a = false;  // the engine's stop flags, polled between items
  bool stop_b = false;
  bool stop_c = false;  // the run was interrupted: final caption, no ONDONE
  bool not_completed = false;
  bool finished = false;
  bool close_requested = false;
  bool restart_now = false;
  bool log_off_now = false;  // with restart_now: end the session, not the machine
  bool locked_items = false;
  bool muted = false;

  bool any_stop() const { return stop_a || stop_b || stop_c; }
  void raise_stop() {
    stop_a = stop_b = stop_c = true;
    if (finished) close_requested = true;
  }
};

// Per-job statistics (reset at the start of each job).
struct RunStats {
  uint64_t identified_files = 0;
  uint64_t identified_bytes = 0;
  uint64_t identified_registry = 0;
  uint64_t identified_drives = 0;
  uint64_t identified_free_bytes = 0;
  uint64_t total_weight = 0;

  uint64_t wiped_files = 0;
  uint64_t erased_registry = 0;
  uint64_t bytes_written = 0;
  uint64_t done_weight = 0;
  uint64_t free_drives_done = 0;

  // Honest status: what a job named and did not get erased.
  uint64_t items_not_erased = 0;    // files, folders, drives, entries
  uint64_t declined = 0;            // answered No in a confirmation
  uint64_t refused_entries = 0;     // targets refused before erasing
  uint64_t unsupported_targets = 0; // target kinds this build cannot erase
  uint64_t library_failures = 0;    // library calls that reported work left undone (a store not cleaned)
  uint64_t copies_may_remain = 0;   // erased, but old blocks were not overwritten in place
};

// What a whole run (all its jobs) ends with; the exit code is derived from it.
struct RunOutcome {
  bool script_error = false;     // a job script could not be read or run to its end
  bool items_not_erased = false;
  bool aborted = false;          // stopped by the user or a controller
  bool method_error = false;     // the method files could not be read
  bool fatal = false;            // an exception ended a job
  bool data_may_remain = false;  // erased, but copies of old data may remain (copy-on-write)
  bool log_not_written = false;  // the log the job asked for could not be written
  bool method_missing = false;   // a job's erase method is not installed: the built-in one was used
  bool records_not_written = false;  // writes of the registry store failed (the run's own records)
  bool nothing_to_do = false;    // no job was named and none was left to resume
  bool storage_keeps_copies = false;  // a volume's storage does not overwrite in place (flash, thin, CoW image)
  // Totals over all jobs, for the summary line.
  uint64_t items_erased = 0;
  uint64_t items_failed = 0;
  uint64_t bytes_erased = 0;
  // What the erase left, each with the engine's reason, and the methods the
  // jobs erased with: for the machine-readable result.
  struct NotErased {
    std::string path;
    std::string why;
  };
  std::vector<NotErased> not_erased;
  std::vector<std::string> methods;
};

}  // namespace vp
