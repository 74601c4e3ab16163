// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// silent as a real process on a job script made here, optionally as another
// user: its exit code, its standard error apart from its standard output,
// and its log. The program is started by argument list, never through a
// shell.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/reachable_tree.h"

namespace vp::fstest {

inline const std::string& silent_program() {
  static const std::string p = std::string(VP_BINARY_DIR) + "/bin/silent";
  return p;
}

// Writes `text` as the file at `path`, making its folders first.
inline void put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One USERTARGET line: a kind (FOLDER, SINGLEFILE, FILES, ...) and its
// arguments, each written as a quoted string constant.
struct JobTarget {
  std::string kind;
  std::vector<std::string> args;
};

struct SilentResult {
  int exit_code = -1;
  std::string err;  // standard error
  std::string log;  // the erase log, CR LF turned into LF
  // Lines of the log that hold `part`.
  int count(const std::string& part) const {
    int n = 0;
    for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + part.size())) ++n;
    return n;
  }
  // The log line right after the first line that holds `part` ("" when none).
  std::string line_after(const std::string& part) const {
    size_t at = log.find(part);
    if (at == std::string::npos) return {};
    size_t end = log.find('\n', at);
    if (end == std::string::npos) return {};
    size_t next = log.find('\n', end + 1);
    return log.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
  }
};

// A work folder for one silent run: registry store, runtime folder, job
// script and log. With `uid` other than 0 everything in it belongs to that
// user, so the run can be made as that user.
class SilentJob {
 public:
  explicit SilentJob(uid_t uid = 0, gid_t gid = 0) : uid_(uid), gid_(gid) {
    std::string tmpl = "/tmp/vp-silent-job-XXXXXX";
    work_ = ::mkdtemp(tmpl.data());
    for (const char* sub : {"registry", "xdg", "run"}) std::filesystem::create_directories(work_ + "/" + sub);
    ::chmod((work_ + "/run").c_str(), 0700);
    if (uid_ != 0) {
      for (const char* sub : {"", "/registry", "/xdg", "/run"}) {
        if (::chown((work_ + sub).c_str(), uid_, gid_) != 0) ok_ = false;
      }
      ::chmod(work_.c_str(), 0755);
    }
  }
  ~SilentJob() {
    std::error_code ec;
    if (std::getenv("VP_FS_KEEP") == nullptr) std::filesystem::remove_all(work_, ec);
  }
  SilentJob(const SilentJob&) = delete;
  SilentJob& operator=(const SilentJob&) = delete;

  bool ok() const { return ok_; }

  static std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  }

  const std::string& work() const { return work_; }
  // Lines added to the job's option block (for example "SLFILES 1").
  void add_option_line(const std::string& line) { option_lines_.push_back(line); }

  SilentResult run(const std::vector<JobTarget>& targets) {
    const std::string job = work_ + "/job.wjb";
    const std::string log = work_ + "/erase.log";
    {
      std::ofstream out(job);
      out << "AREA   job\n   CHECKED\n";
      for (const JobTarget& t : targets) {
        out << "   USERTARGET  " << t.kind;
        for (const std::string& a : t.args) out << "  " << quoted(a);
        out << "\n";
      }
      out << "ENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\nENDDESCRIPTOR\n"
          << "SHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nUSE_LOG 1\nLOG_ERRORS_ONLY 0\nLOGFILE " << quoted(log) << "\n";
      for (const std::string& line : option_lines_) out << line << "\n";
    }
    if (uid_ != 0) {
      if (::chown(job.c_str(), uid_, gid_) != 0) ok_ = false;
    }
    std::filesystem::remove(log);
    SilentResult r = run_program({silent_program(), job});
    std::string raw = slurp(log);
    for (char c : raw)
      if (c != '\r') r.log.push_back(c);
    return r;
  }

  // Any program (argv[0] a full path) with the environment of this job's
  // runs: its exit code and standard error.
  SilentResult run_program(const std::vector<std::string>& args) {
    SilentResult r;
    const std::string out_path = work_ + "/out.txt", err_path = work_ + "/err.txt";
    pid_t pid = ::fork();
    if (pid == 0) {
      int devnull = ::open("/dev/null", O_RDONLY);
      int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(devnull, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      // The account must reach the build, even from a clone in a private folder.
      if (uid_ != 0 && !test_support::make_tree_reachable()) ::_exit(125);
      if (uid_ != 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(gid_, gid_, gid_) != 0 ||
                        ::setresuid(uid_, uid_, uid_) != 0))
        ::_exit(126);
      std::vector<std::string> vars = {"VP_REGISTRY_DIR=" + work_ + "/registry", "XDG_DATA_HOME=" + work_ + "/xdg",
                                       "XDG_CONFIG_HOME=" + work_ + "/xdg",   "XDG_RUNTIME_DIR=" + work_ + "/run",
                                       "VP_FINAL_ACTIONS_RECORD=" + work_ + "/final", "HOME=" + work_,
                                       "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
      // The sanitizers of a test build read their options from here too.
      for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(keep)) vars.push_back(std::string(keep) + "=" + v);
      std::vector<char*> env;
      for (const std::string& v : vars) env.push_back(const_cast<char*>(v.c_str()));
      env.push_back(nullptr);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execve(args[0].c_str(), argv.data(), env.data());
      ::_exit(127);
    }
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    r.exit_code = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = slurp(err_path);
    return r;
  }

 private:
  uid_t uid_;
  gid_t gid_;
  std::string work_;
  bool ok_ = true;
  std::vector<std::string> option_lines_;
};

// The user "nobody" (uid and gid), false where the system has none.
inline bool nobody_ids(uid_t& uid, gid_t& gid) {
  struct passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr) return false;
  uid = pw->pw_uid;
  gid = pw->pw_gid;
  return true;
}

}  // namespace vp::fstest
