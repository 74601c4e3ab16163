// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting programs: always by full path with the arguments as a list, never
// through a shell, so no argument can change what is run.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vp {

class ChildProcess {
 public:
  ChildProcess() = default;
  // A child neither waited for nor detached is killed and reaped here, so a
  // failing caller leaves no stray process behind.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` (an absolute path) with argv = args (args[0] is the name
  // the program sees as its own). Descriptors are not inherited beyond the
  // standard three. False with the reason in *error when it cannot start.
  bool start(const std::string& program, const std::vector<std::string>& args, std::string* error = nullptr);

  // Sends the next child's standard output and error to this file (created
  // or appended to) instead of this process's own.
  void set_output_file(std::string path) { output_file_ = std::move(path); }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Exit code, or 128 + signal number for a child ended by a signal.
  int wait();
  std::optional<int> wait_for(std::chrono::milliseconds timeout);
  void kill_now();  // SIGKILL
  void terminate();  // SIGTERM
  // Lets the child run on after this object is gone.
  void detach();

 private:
  std::string output_file_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int exit_code_ = -1;
};

// A wait status as an exit code: the child's own, or 128 + the signal that
// ended it; -1 for anything else.
int exit_code_of_status(int status);

// The systemctl program: the first of PATH's absolute folders (/usr/bin and
// /bin when PATH is not set) that holds one this process may run; empty
// when none does.
std::string systemctl_program();

// Full path of the running program (from /proc/self/exe).
std::string self_executable_path();

// Starts this same program again with the given argv (args[0] included),
// running it through /proc/self/exe so that the very file this process was
// started from is run, whatever its path. The child is detached.
bool start_self_again(const std::vector<std::string>& args, std::string* error = nullptr);

}  // namespace vp
