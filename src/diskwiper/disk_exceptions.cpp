// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/disk_exceptions.h"

#include <cerrno>
#include <cstring>

#include "platform/output_file.h"
#include "platform/local_time.h"

namespace vp::disk {

namespace {
std::string& log_path() {
  static std::string p;
  return p;
}
}  // namespace

XException::XException(const std::string& message, int last_error)
    : std::runtime_error(message), fLastError(last_error < 0 ? errno : last_error) {
  fSysErrorMsg = fLastError != 0 ? std::strerror(fLastError) : "";
  log_exception_line(message);
}

void set_exception_log(const std::string& path) {
  log_path() = path;
  if (!path.empty()) write_output_file(path, "", 0644);
}

void log_exception_line(const std::string& message) {
  if (log_path().empty()) return;
  const std::string line = "<" + local_stamp_now().time + "> : " + message + "\r\n";
  append_output_file(log_path(), line);
}

}  // namespace vp::disk
