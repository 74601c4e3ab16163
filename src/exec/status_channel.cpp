// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/status_channel.h"

#include <cstdio>

#include "exec/status_texts.h"
#include "platform/append_file.h"
#include "platform/output_file.h"

namespace vp {

std::string status_line(std::string_view text, const ClockTime& time) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d] ", time.hour % 100, time.minute % 100, time.second % 100);
  std::string line = stamp;
  line += text;
  line += "\r\n";
  return line;
}

StatusChannel::StatusChannel(std::function<void(const std::string&)> error_line)
    : error_line_(std::move(error_line)) {}

StatusChannel::OpenResult StatusChannel::open(bool external, const std::string& record_name,
                                              const std::string& status_file, std::string* error) {
  external_ = external;
  status_file_ = external ? status_file : std::string();
  record_ = private_.data();
  if (!external) return OpenResult::ok;
  if (record_name.empty()) {
    // Nobody could read a record without a name; the run is not refused for it.
    if (error_line_) error_line_(status_text("STATUS_NORECORDNAME"));
    return OpenResult::ok;
  }
  std::string reason;
  // A writer that holds the lock already is a live run with this record.
  if (writer_.create(writer_lock_name(record_name), &reason) == NamedMutex::Result::exists) {
    if (error) *error = status_text("STATUS_RECORDEXISTS") + " (" + record_name + ")";
    return OpenResult::exists;
  }
  switch (shared_.create(record_name, kStatusRecordSize, &reason)) {
    case SharedMemory::Result::ok:
      record_ = shared_.data();
      return OpenResult::ok;
    case SharedMemory::Result::exists:
      if (error) *error = status_text("STATUS_RECORDEXISTS") + " (" + record_name + ")";
      return OpenResult::exists;
    default:
      if (error) *error = status_text("STATUS_RECORDFAILED") + " (" + reason + ")";
      return OpenResult::failed;
  }
}

void StatusChannel::post_status(std::string_view status) {
  const int code = status_code_of(status);
  if (code >= 0) record_[status_offset::code] = static_cast<uint8_t>(code);
  if (!external_ || status_file_.empty()) return;
  // The start is set off from an earlier run's lines in the same file.
  if (code == kStatusStart) write_line({});
  write_line(status);
}

void StatusChannel::report_progress(const StatusProgress& progress) {
  record_[status_offset::code] = kStatusProgress;
  write_status_progress(record_, progress);
}

void StatusChannel::write_line(std::string_view text) {
  const int error = append_output_file(status_file_, status_line(text, local_clock_now()));
  // A controller's file that cannot be written does not stop an erase; the
  // controller learns it once.
  if (error != 0 && !file_failed_) {
    file_failed_ = true;
    if (error_line_) error_line_(status_text("STATUS_FILEFAILED") + " " + status_file_ + ": " + system_message(error));
  }
}

}  // namespace vp
