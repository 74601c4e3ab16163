#include "diskwiper/disk_exceptions.h"

#include <cerrno>
#include <cstring>

#include "platform/append_file.h"
#include "platform/durable_file.h"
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
  if (!path.empty()) replace_file_durably(path, "", 0644);
}

void log_exception_line(const std::string& message) {
  if (log_path().empty()) return;
  const std::string line = "<" + local_stamp_now().time + "> : " + message + "\r\n";
  if (append_to_file(log_path(), line) != 0) replace_file_durably(log_path(), line, 0644);
}

}  // namespace vp::disk
