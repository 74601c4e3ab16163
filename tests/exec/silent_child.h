// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The silent program as a child process the way an unattended caller starts
// it: standard input from /dev/null (nobody to answer), standard output and
// error into one file, optionally inside another root folder (chroot). A
// child that does not end within the limit, or whose memory runs away, is
// killed, and the result says so instead of hanging the test.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vp::test_support {

struct ChildResult {
  std::optional<int> code;  // exit code, 128 + signal; nothing when killed here
  bool timed_out = false;
  bool memory_ran_away = false;
  bool output_ran_away = false;
  std::string output;  // standard output and error (the first megabytes of it)
};

struct ChildOptions {
  std::string program;             // full path (inside `root` when one is given)
  std::vector<std::string> argv;   // argv[0] included
  std::vector<std::string> env;    // "NAME=value"; added to (or replacing) the inherited ones
  bool inherit_environment = true;
  std::string root;                // chroot into this folder first (needs root)
  std::string output_file;         // outside the new root
  std::chrono::milliseconds limit{std::chrono::minutes(5)};
  long max_rss_kib = 2L << 20;     // 2 GiB
  long long max_output = 64LL << 20;  // a child that prints without end is stopped
};

// The start of a child's output, for a failure message.
inline std::string head(const std::string& output, size_t bytes = 4000) {
  if (output.size() <= bytes) return output;
  return output.substr(0, bytes) + "\n[... " + std::to_string(output.size() - bytes) + " more bytes]";
}

inline long resident_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

inline ChildResult run_child(const ChildOptions& o) {
  ChildResult result;
  std::vector<std::string> env_strings;
  if (o.inherit_environment) {
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const std::string name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const std::string& mine : o.env)
        if (mine.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
      if (!replaced) env_strings.push_back(entry);
    }
  }
  for (const std::string& mine : o.env) env_strings.push_back(mine);
  std::vector<char*> argv, envp;
  for (const std::string& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env_strings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const int in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out_fd = ::open(o.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in_fd < 0 || out_fd < 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(out_fd, 2);
    if (!o.root.empty() && (::chroot(o.root.c_str()) != 0 || ::chdir("/") != 0)) ::_exit(126);
    ::execve(o.program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_fd);
  ::close(out_fd);
  if (pid < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + o.limit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    const bool late = std::chrono::steady_clock::now() > deadline;
    const bool fat = resident_kib(pid) > o.max_rss_kib;
    struct stat st {};
    const bool chatty = ::stat(o.output_file.c_str(), &st) == 0 && st.st_size > o.max_output;
    if (late || fat || chatty) {
      result.timed_out = late;
      result.memory_ran_away = fat;
      result.output_ran_away = chatty;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream out(o.output_file, std::ios::binary);
  result.output.resize(4 << 20);
  out.read(result.output.data(), static_cast<std::streamsize>(result.output.size()));
  result.output.resize(static_cast<size_t>(out.gcount()));
  return result;
}

}  // namespace vp::test_support
