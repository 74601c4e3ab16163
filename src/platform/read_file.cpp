// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/read_file.h"

#include <errno.h>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs_handle.h"
#include "platform/sys_calls.h"

namespace vp {

ReadFileResult read_regular_file(const std::string& path, std::size_t max_bytes, std::string& out) {
  out.clear();
  ReadFileResult result;
  const int raw = sys::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (raw < 0) return {ReadFileProblem::kCannotOpen, errno};
  fs::Fd fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return {ReadFileProblem::kCannotOpen, errno};
  if (!S_ISREG(st.st_mode)) return {ReadFileProblem::kNotRegular, S_ISDIR(st.st_mode) ? EISDIR : 0};
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes)
    return {ReadFileProblem::kTooLarge, EFBIG};

  // The size is a hint only: the file may grow or shrink while it is read.
  // One byte more than the bound is asked for, so that growth past it shows.
  std::size_t used = 0;
  out.resize(static_cast<std::size_t>(st.st_size) + 1);
  for (;;) {
    if (used == out.size()) {
      if (out.size() > max_bytes) {
        out.clear();
        return {ReadFileProblem::kTooLarge, EFBIG};
      }
      out.resize(std::min(out.size() * 2, max_bytes + 1));
    }
    const ssize_t n = ::read(fd.get(), out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = {ReadFileProblem::kReadFailed, errno};
      break;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  if (result.ok() && used > max_bytes) {
    out.clear();
    return {ReadFileProblem::kTooLarge, EFBIG};
  }
  return result;
}

}  // namespace vp
