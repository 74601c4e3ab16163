// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File slack wiping (target type FILESLACK): the bytes between the end of a
// file's data and the end of its last cluster are overwritten with every
// pass of the method, while the file's contents, size and times stay.
#include <cstdint>
#include <string>

#include "wipe/erase_run.h"

namespace vp {

class method;

struct FileSlackOptions {
  // "Wipe system files slack" of silent.ini: also the files the system
  // keeps (see is_system_slack_path), owned by others or marked immutable
  // or append-only, and files kept inside the file system's record.
  bool wipe_system_files = false;
};

enum class SlackOutcome {
  kWiped,    // every pass written (a file without slack counts here too)
  kSkipped,  // a system file, a file open elsewhere, or no regular file
  kFailed,   // reported and given up; the file keeps its data and size
  kStopped,  // the run was stopped
};

struct FileSlackResult {
  uint64_t files = 0;    // regular files met
  uint64_t wiped = 0;
  uint64_t skipped = 0;
  uint64_t failed = 0;
  uint64_t bytes_written = 0;
  bool stopped = false;
  bool walk_errors = false;
  bool completed() const { return !stopped && failed == 0 && !walk_errors; }
};

// Every regular file below `folder` (or the one file it names); links are
// never followed and no other mount is entered.
FileSlackResult wipe_slack(EraseRun& run, const std::string& folder, method& m, const FileSlackOptions& opt = {});

// One file `name` in the open folder `dir`; `bytes` receives the bytes written.
SlackOutcome wipe_file_slack(EraseRun& run, int dir, const std::string& name, const std::string& path, method& m,
                             const FileSlackOptions& opt, uint64_t& bytes);

// Progress weight of a FILESLACK target for the identification stage: for
// every regular file below `folder` (or the file it names) its estimated
// slack plus 100000; the erase adds the same per file to the done weight.
uint64_t file_slack_weight(const std::string& folder);

// Folders of the operating system itself (the counterpart of the Windows
// folder): /usr, /etc, /boot, /bin, /sbin and /lib*.
bool is_system_slack_path(const std::string& path);

// Bytes from `size` to the end of its last cluster (0 for an empty file or
// one that ends on a cluster boundary).
uint64_t slack_after(uint64_t size, uint64_t cluster);

}  // namespace vp
