// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/command_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs_handle.h"
#include "platform/process.h"

extern char** environ;

namespace vp {
namespace {

// Waits for the child and retries when a signal interrupts the wait; gives -1 when waitpid fails
// for any other reason, else the status as exit_code_of_status turns it into a code.
int reap(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  return r == pid ? exit_code_of_status(status) : -1;
}

}  // namespace

CommandOutput read_command_output(const std::string& program, const std::vector<std::string>& args,
                                  std::size_t limit, std::chrono::milliseconds timeout) {
  CommandOutput out;
  // posix_spawn does no PATH search, so only an absolute path is taken; a bare name would be
  // looked up from the working directory.
  if (program.empty() || program.front() != '/') {
    out.error = EINVAL;
    return out;
  }
  int ends[2];
  // Both ends are close-on-exec, so other children spawned elsewhere inherit neither; the child
  // still gets the write end because dup2 onto standard output clears that flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    out.error = errno;
    return out;
  }
  fs::Fd read_end(ends[0]);
  fs::Fd write_end(ends[1]);

  // With no args the program's path becomes argv[0]; otherwise args[0] is passed as argv[0]
  // exactly as given.
  std::vector<std::string> copies = args.empty() ? std::vector<std::string>{program} : args;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The child reads /dev/null, writes standard output into the pipe, drops standard error, and
  // keeps no descriptor above 2.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    out.error = rc;
    return out;
  }
  write_end.reset();  // the end of its output is seen only once no writer is left

  // One deadline covers the whole read, and each poll waits only for what is left, so a program
  // that prints slowly still stops at the timeout.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[16384];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      out.error = ETIMEDOUT;
      break;
    }
    pollfd p{read_end.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      out.error = errno;
      break;
    }
    if (ready == 0) continue;  // the deadline is checked above
    const ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.error = errno;
      break;
    }
    if (n == 0) break;
    // With limit 100 and 90 bytes held, a 16-byte read makes 106 > 100, so the result is EFBIG and
    // nothing more is appended.
    if (out.text.size() + static_cast<std::size_t>(n) > limit) {
      out.error = EFBIG;
      break;
    }
    out.text.append(buffer, static_cast<std::size_t>(n));
  }
  if (out.error != 0) {
    // Nothing of a cut-off answer is used, and the program is not left running.
    ::kill(pid, SIGKILL);
    out.text.clear();
  }
  // The read end is closed before the wait, so a child that still writes after an early stop fails
  // that write instead of blocking on a full pipe.
  read_end.reset();
  out.exit_code = reap(pid);
  return out;
}

}  // namespace vp
