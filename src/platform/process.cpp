// SPDX-License-Identifier: GPL-3.0-or-later
// Process start on Linux: posix_spawn of an absolute path (no PATH search, no
// shell); the child gets nothing but the standard three descriptors.
#include "platform/process.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

// posix_spawn below is handed this process's own environment, so the child inherits it unchanged.
extern char** environ;

namespace vp {

int exit_code_of_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by SIGKILL (signal 9) reports 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    kill_now();
    wait();
  }
}

// The moved-from object gets pid -1, so its destructor neither kills nor waits for the child it no
// longer owns.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : output_file_(std::move(other.output_file_)),
      pid_(std::exchange(other.pid_, -1)),
      reaped_(other.reaped_),
      exit_code_(other.exit_code_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // A still-running child of this object is killed and reaped first; once pid_ is overwritten,
    // nothing could reach it any more.
    if (pid_ > 0 && !reaped_) {
      kill_now();
      wait();
    }
    output_file_ = std::move(other.output_file_);
    pid_ = std::exchange(other.pid_, -1);
    reaped_ = other.reaped_;
    exit_code_ = other.exit_code_;
  }
  return *this;
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  if (pid_ > 0 && !reaped_) {
    if (error) *error = "a child is already running";
    return false;
  }
  if (program.empty() || program[0] != '/') {
    if (error) *error = program + ": not a full path";
    return false;
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  // argv needs non-const char*, so args[0] and the rest are copied into local strings that outlive
  // the spawn call. When args is empty, program itself becomes argv[0].
  std::string name0 = args.empty() ? program : args[0];
  argv.push_back(name0.data());
  std::vector<std::string> copies(args.begin() + (args.empty() ? 0 : 1), args.end());
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // A descriptor someone opened without close-on-exec (a pipe, a lock file)
  // must not live on in the child: it could hold a lock or keep a pipe open.
  ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // With an output file, the child's descriptor 1 is opened on it (O_NOFOLLOW refuses a link as
  // the last component) and descriptor 2 is duplicated from it, so both streams share one append
  // position.
  if (!output_file_.empty()) {
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file_.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno, hence strerror(rc).
  if (rc != 0) {
    if (error) *error = program + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  // State is reset, so an object whose earlier child was reaped can start another.
  reaped_ = false;
  exit_code_ = -1;
  return true;
}

int ChildProcess::wait() {
  if (pid_ <= 0) return -1;
  if (reaped_) return exit_code_;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  reaped_ = true;
  // When waitpid fails for a reason other than EINTR, the child still counts as reaped, with -1,
  // so later calls return at once instead of waiting again.
  exit_code_ = r == pid_ ? exit_code_of_status(status) : -1;
  return exit_code_;
}

// Polls with WNOHANG every 5 ms until the deadline. Nothing comes back both while the child still
// runs and when waitpid fails; a failure also marks the child reaped, so a later wait() gives -1.
std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  if (reaped_) return exit_code_;
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      exit_code_ = exit_code_of_status(status);
      return exit_code_;
    }
    if (r < 0 && errno != EINTR) {
      reaped_ = true;
      return std::nullopt;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::kill_now() {
  // After reaping, the pid may already belong to another process, so no signal is sent then.
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

void ChildProcess::terminate() {
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGTERM);
}

// With pid -1 the destructor leaves the child alone, started() turns false, and no wait is
// possible any more.
void ChildProcess::detach() {
  pid_ = -1;
  reaped_ = false;
}

std::string systemctl_program() {
  const char* path = std::getenv("PATH");
  const std::string all = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The bound is <= so the entry after the last colon is tried too. In "/usr/bin::bin", only
  // "/usr/bin" is searched: the empty and the relative entries are skipped.
  while (start <= all.size()) {
    std::size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    // A relative folder would name a different program in every working
    // folder.
    if (end > start && all[start] == '/') {
      std::string candidate = all.substr(start, end - start);
      // "/usr/bin/" gives "/usr/bin/systemctl", with no doubled separator.
      if (!candidate.ends_with('/')) candidate += '/';
      candidate += "systemctl";
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

std::string self_executable_path() {
  char buf[PATH_MAX];
  // readlink does not add a terminating zero, so the string is built from the returned length n.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

bool start_self_again(const std::vector<std::string>& args, std::string* error) {
  ChildProcess child;
  // "/proc/self/exe" is absolute, so start accepts it. Detaching right away keeps the destructor
  // from killing the new process.
  if (!child.start("/proc/self/exe", args, error)) return false;
  child.detach();
  return true;
}

}  // namespace vp
