// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/small_file.h"

#include <cerrno>

#include "platform/read_file.h"

namespace vp {

// The same bounded, non-blocking read as job scripts get, told as an error
// number.
int read_small_file(const std::string& path, std::size_t limit, std::string& out) {
  out.clear();
  if (path.empty()) return ENOENT;
  const ReadFileResult r = read_regular_file(path, limit, out);
  switch (r.problem) {
    case ReadFileProblem::kNone:
      return 0;
    case ReadFileProblem::kNotRegular:
      out.clear();
      return r.error == EISDIR ? EISDIR : ENODEV;
    case ReadFileProblem::kTooLarge:
      out.clear();
      return EFBIG;
    case ReadFileProblem::kCannotOpen:
    case ReadFileProblem::kReadFailed:
      out.clear();
      return r.error != 0 ? r.error : EIO;
  }
  return EIO;
}

bool is_missing_file_error(int err) { return err == ENOENT || err == ENOTDIR; }

}  // namespace vp
