// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a program prints: for asking a system tool (the package manager's
// query program) instead of reading the files it keeps for itself.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace vp {

struct CommandOutput {
  // 0 when the program ran to its end, else the system's error number: what
  // stopped it from starting, EFBIG when it printed more than the limit,
  // ETIMEDOUT when it did not end in time (it is killed then).
  int error = 0;
  int exit_code = -1;  // its exit code, 128 + signal when a signal ended it
  std::string text;    // its standard output; standard error is dropped
};

// Runs `program` (an absolute path: no PATH search, no shell) with argv =
// args and collects its standard output, at most `limit` bytes.
CommandOutput read_command_output(const std::string& program, const std::vector<std::string>& args,
                                  std::size_t limit, std::chrono::milliseconds timeout);

}  // namespace vp
