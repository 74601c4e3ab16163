// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a small text file (a job script, a definition file) whole, from a
// name that anyone may have put something else under. The open never waits
// (a FIFO with no writer would hang a plain open), only a regular file is
// read, and never more than a bound: /dev/zero, a pipe or a huge file would
// otherwise keep the reader busy or fill the memory.
#include <cstddef>
#include <string>

namespace vp {

enum class ReadFileProblem {
  kNone,
  kCannotOpen,  // the system refused the open; `error` says why
  kNotRegular,  // a folder, a device, a FIFO or a socket
  kTooLarge,    // more bytes than the bound
  kReadFailed,  // a read error part way; `error` says why
};

struct ReadFileResult {
  ReadFileProblem problem = ReadFileProblem::kNone;
  int error = 0;  // the system's error number, where one applies
  bool ok() const { return problem == ReadFileProblem::kNone; }
};

// Reads the whole file into `out` through one descriptor. On kReadFailed
// `out` holds what was read before the error.
ReadFileResult read_regular_file(const std::string& path, std::size_t max_bytes, std::string& out);

}  // namespace vp
