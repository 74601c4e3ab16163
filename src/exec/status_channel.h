// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status channel of a run as a controller sees it: the status file
// (time-stamped lines) and the 544-byte status record in shared memory,
// both in external-control mode only. Otherwise the record is a private
// buffer and nothing is shared.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "exec/instance.h"
#include "exec/status_record.h"
#include "platform/clock_time.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"

namespace vp {

// One status line: blanks at the end of the text removed, "[hh:mm:ss] "
// before it, CR LF after it.
std::string status_line(std::string_view text, const ClockTime& time);

class StatusChannel : public StatusPoster {
 public:
  enum class OpenResult { ok, exists, failed };

  // `error_line` gets what must not go unseen (a status file that cannot
  // be written, once).
  explicit StatusChannel(std::function<void(const std::string&)> error_line = {});

  // External-control mode creates the record under `record_name` and never
  // opens one that exists: whoever made it first is not this run. Without
  // the mode, or without a name, the record stays private.
  OpenResult open(bool external, const std::string& record_name, const std::string& status_file,
                  std::string* error = nullptr);

  // Byte 0 of the record, and a status line in external-control mode.
  void post_status(std::string_view status) override;
  // Every progress report: the fields of the record, with code 4.
  void report_progress(const StatusProgress& progress);

  const uint8_t* record() const { return record_; }
  bool shared() const { return shared_.is_open(); }
  // Removes the shared record (at the end of the process, or on a signal).
  void close() {
    shared_.close();
    record_ = private_.data();
    writer_.release();
  }

 private:
  void write_line(std::string_view text);

  std::function<void(const std::string&)> error_line_;
  // Taken before the record is made and let go after it is removed, so that
  // a reader never sees a record of a live run without it.
  NamedMutex writer_;
  SharedMemory shared_;
  std::array<uint8_t, kStatusRecordSize> private_{};
  uint8_t* record_ = private_.data();
  bool external_ = false;
  std::string status_file_;
  bool file_failed_ = false;
};

}  // namespace vp
