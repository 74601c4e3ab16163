// SPDX-License-Identifier: GPL-3.0-or-later
// silent as a person at a terminal or a shell script meets it: help, closed
// standard streams, a signal while a question waits for an answer.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "../support/scoped_env.h"
#include "../support/silent_sandbox.h"
#include "../support/temp_dir.h"
#include "exec/exit_codes.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

const std::string kSilent = std::string(VP_BINARY_DIR) + "/bin/silent";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class UnixTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSilent)) GTEST_SKIP() << kSilent << " is not built";
    test_support::enter_silent_sandbox(dir_, vars_);
  }

  // Runs `shell` (with $SILENT set) under /bin/sh; the exit code.
  int sh(const std::string& shell) {
    const std::string line = "SILENT=" + quoted(kSilent) + "; " + shell;
    const int status = std::system(("/bin/sh -c " + quoted(line) + " </dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fs::path job(const std::string& extra_options) {
    const fs::path j = dir_ / "job.wjb";
    std::ofstream(j) << "AREA job\n CHECKED\n USERTARGET SINGLEFILE \"" << (dir_ / "f.txt").string()
                     << "\"\nENDAREA\nDESCRIPTOR job\n STANDARD\nDESCRIPTORMAIN\n EXECEXPORTED\nENDDESCRIPTOR\n"
                     << "USE_LOG 1\nLOGFILE \"" << (dir_ / "erase.log").string() << "\"\nLOG_ERRORS_ONLY 0\n"
                     << (extra_options.find("SHOWCONFIRMATIONS") == std::string::npos ? "SHOWCONFIRMATIONS 0\n" : "")
                     << extra_options;
    std::ofstream(dir_ / "f.txt") << "MARKER-UNIX-TOOL";
    return j;
  }

  test_support::TempDir temp_{"vp-unix"};
  const fs::path dir_ = temp_.path;
  test_support::ScopedEnv vars_;
};

TEST_F(UnixTool, HelpAndVersionAnswerAndExitZero) {
  for (const char* arg : {"--help", "-h"}) {
    SCOPED_TRACE(arg);
    const fs::path out = dir_ / "help.txt";
    EXPECT_EQ(sh("\"$SILENT\" " + std::string(arg) + " >" + quoted(out.string()) + " 2>&1"), exit_code::ok);
    const std::string text = slurp(out);
    EXPECT_NE(text.find("Usage: silent <job script>"), std::string::npos) << text;
    EXPECT_NE(text.find("/R "), std::string::npos) << text;
    EXPECT_NE(text.find("9 erase method not installed"), std::string::npos) << text;
    // The mode the log-on entry starts is one a person can look up.
    EXPECT_NE(text.find("  --run-once "), std::string::npos) << text;
    EXPECT_NE(text.find("silent --run-once"), std::string::npos) << text;
    // The shipped language file's texts, not the compiled-in defaults.
    EXPECT_EQ(text.find("*Usage"), std::string::npos) << text;
  }
  EXPECT_EQ(sh("\"$SILENT\" --version >/dev/null"), exit_code::ok);
  // Help with a closed output is no crash.
  const int closed = sh("\"$SILENT\" --help >&-");
  EXPECT_LT(closed, 128);
}

TEST_F(UnixTool, ClosedStandardStreamsLoseNothingElsewhere) {
  const struct {
    const char* redirect;
    const char* kept;  // the stream that stays open, captured
  } cases[] = {{">&- 2>%s", "stderr"}, {"2>&- >%s", "stdout"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirect);
    // NOSUCH.MET: the run has a warning for standard error, and a line for the log.
    const fs::path j = job("METHOD NOSUCH.MET\n");
    const fs::path kept = dir_ / "kept.txt";
    char redirect[512];
    std::snprintf(redirect, sizeof redirect, c.redirect, quoted(kept.string()).c_str());
    const int code = sh("\"$SILENT\" " + quoted(j.string()) + " " + redirect);
    EXPECT_EQ(code, exit_code::method_missing);
    EXPECT_FALSE(fs::exists(dir_ / "f.txt"));
    const std::string text = slurp(kept);
    if (std::string(c.kept) == "stderr") EXPECT_NE(text.find("NOSUCH.MET"), std::string::npos) << text;
    else EXPECT_FALSE(text.empty());
    // Nothing meant for a closed stream ended up in a file the run opened.
    const std::string log = slurp(dir_ / "erase.log");
    EXPECT_NE(log.find("NOSUCH.MET"), std::string::npos) << log;
    EXPECT_EQ(log.find("Preprocessing definition files"), std::string::npos) << log;
  }
}

// SIGTERM, or a second Ctrl-C, while a question waits ends the run as Stop
// does instead of waiting for an answer that may never come.
TEST_F(UnixTool, SignalWhileAQuestionWaitsEndsTheRun) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const fs::path j = job("SHOWCONFIRMATIONS 1\nFILECONF 1\nALLOW_INTERRUPT 1\nERASE_INTERRUPT 0\n");
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::execl(kSilent.c_str(), "silent", j.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::string seen;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen.find("Choice") == std::string::npos && std::chrono::steady_clock::now() < give_up) {
      char buf[512];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
    }
    ASSERT_NE(seen.find("Choice"), std::string::npos) << seen;
    ::kill(pid, sig);
    int status = 0;
    pid_t done = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit) {
      char buf[512];
      // Keep the terminal drained so that the child never blocks on it.
      struct timeval tv {0, 50000};
      fd_set set;
      FD_ZERO(&set);
      FD_SET(master, &set);
      if (::select(master + 1, &set, nullptr, nullptr, &tv) > 0 && ::read(master, buf, sizeof buf) <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    if (done == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    ::close(master);
    ASSERT_NE(done, 0) << "silent still waited for an answer after the signal";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), exit_code::aborted);
    EXPECT_TRUE(fs::exists(dir_ / "f.txt"));  // nobody said yes
  }
}

// The job the README offers for copying runs as it stands once its folders
// are changed, and erases what it names and nothing else.
TEST_F(UnixTool, TheReadmeJobRunsAsPrinted) {
  const std::string readme = slurp(fs::path(VP_SOURCE_DIR) / "README.md");
  const size_t open = readme.find("```wjb\n");
  ASSERT_NE(open, std::string::npos) << "README.md has no ```wjb block";
  const size_t start = open + 7;
  const size_t close = readme.find("```", start);
  ASSERT_NE(close, std::string::npos);
  std::string text = readme.substr(start, close - start);
  const std::string home = "/srv/example";
  ASSERT_NE(text.find(home), std::string::npos);
  for (size_t at = text.find(home); at != std::string::npos; at = text.find(home, at))
    text.replace(at, home.size(), dir_.string()), at += dir_.string().size();
  fs::create_directories(dir_ / "drafts/old/sub");
  fs::create_directories(dir_ / "work/deep");
  std::ofstream(dir_ / "drafts/old/a.txt") << "draft";
  std::ofstream(dir_ / "drafts/old/sub/b.txt") << "draft";
  std::ofstream(dir_ / "work/deep/c.bak") << "backup";
  std::ofstream(dir_ / "work/keep.txt") << "keep";
  std::ofstream(dir_ / "drafts/new.txt") << "keep";
  std::ofstream(dir_ / "erase-drafts.wjb") << text;
  const fs::path out = dir_ / "out.txt";
  EXPECT_EQ(sh("\"$SILENT\" " + quoted((dir_ / "erase-drafts.wjb").string()) + " >" + quoted(out.string()) + " 2>&1"),
            exit_code::ok)
      << slurp(out);
  EXPECT_FALSE(fs::exists(dir_ / "drafts/old"));
  EXPECT_FALSE(fs::exists(dir_ / "work/deep/c.bak"));
  EXPECT_TRUE(fs::exists(dir_ / "work/keep.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "drafts/new.txt"));
}

}  // namespace
}  // namespace vp
