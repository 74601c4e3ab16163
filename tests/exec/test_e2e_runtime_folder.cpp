// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime folder (locks and sockets) without XDG_RUNTIME_DIR: another
// account that takes the fallback name under /tmp first, and holds a lock in
// it, never makes a run wait for an "other running instance". The run uses
// a private folder of its own, or refuses with a message.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/temp_dir.h"
#include "../support/test_account.h"
#include "exec/instance.h"
#include "platform/named_mutex.h"
#include "silent_child.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string kSilent = std::string(VP_BINARY_DIR) + "/bin/silent";

// A process of `account` that holds a write lock on `path` until killed.
class ForeignLockHolder {
 public:
  ForeignLockHolder(const test_support::TestAccount& account, const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      if (::setgid(account.gid()) != 0 || ::setuid(account.uid()) != 0) ::_exit(1);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &fl) != 0) ::_exit(2);
      const char ok = 1;
      if (::write(ready[1], &ok, 1) != 1) ::_exit(3);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    held_ = pid_ > 0 && ::read(ready[0], &got, 1) == 1 && got == 1;
    ::close(ready[0]);
  }
  ~ForeignLockHolder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

class PlantedRuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make accounts and run as them";
    if (!fs::exists(kSilent)) GTEST_SKIP() << kSilent << " is not built";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv (util-linux) not installed";
    if (victim_.name().empty() || attacker_.name().empty()) GTEST_SKIP() << "useradd could not make the accounts";
    ::chmod(dir_.c_str(), 0755);
    home_ = dir_ / "home";
    fs::create_directories(home_ / "xdg");
    fs::create_directories(home_ / "registry");
    std::ofstream(home_ / "secret.txt") << "MARKER-VICTIM-FILE";
    for (const auto& e : fs::recursive_directory_iterator(home_))
      ASSERT_EQ(::chown(e.path().c_str(), victim_.uid(), victim_.gid()), 0);
    ASSERT_EQ(::chown(home_.c_str(), victim_.uid(), victim_.gid()), 0);
    ::chmod(home_.c_str(), 0700);
    job_ = dir_ / "job.wjb";
    std::ofstream(job_) << "AREA   job\n   CHECKED\n   USERTARGET  SINGLEFILE  \"" << (home_ / "secret.txt").string()
                        << "\"\nENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\n"
                           "ENDDESCRIPTOR\nSHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nUSE_LOG 0\n";
    ::chmod(job_.c_str(), 0644);

    // The attacker takes the victim's fallback name first, open to all, and
    // holds the lock a running instance would hold in it.
    planted_ = "/tmp/velmar-purgo-" + std::to_string(victim_.uid());
    fs::remove_all(planted_);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgid(attacker_.gid()) != 0 || ::setuid(attacker_.uid()) != 0) ::_exit(1);
      ::umask(0);
      ::_exit(::mkdir(planted_.c_str(), 0777) == 0 ? 0 : 2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the attacker could not plant " << planted_;
    holder_ = std::make_unique<ForeignLockHolder>(
        attacker_, planted_ + "/" + escape_object_name(instance_mutex_name) + ".lock");
    ASSERT_TRUE(holder_->held());
  }
  void TearDown() override {
    holder_.reset();
    if (!planted_.empty()) fs::remove_all(planted_);
  }

  test_support::ChildResult run_silent_as_victim(const std::string& home) {
    test_support::ChildOptions o;
    o.argv = victim_.setpriv();
    o.program = o.argv.front();
    o.argv.push_back(kSilent);
    o.argv.push_back(job_.string());
    o.env = {"XDG_RUNTIME_DIR=", "HOME=" + home, "XDG_DATA_HOME=" + (home_ / "xdg").string(),
             "XDG_CONFIG_HOME=" + (home_ / "xdg").string(), "VP_REGISTRY_DIR=" + (home_ / "registry").string(),
             "VP_FINAL_ACTIONS_RECORD=" + (home_ / "final-actions").string()};
    o.output_file = (dir_ / "silent.txt").string();
    o.limit = milliseconds(120000);
    return test_support::run_child(o);
  }

  test_support::TempDir temp_{"vp-e2e-runtime"};
  const fs::path dir_ = temp_.path;
  test_support::TestAccount victim_{"vpvict"};
  test_support::TestAccount attacker_{"vpatk"};
  fs::path home_, job_;
  std::string planted_;
  std::unique_ptr<ForeignLockHolder> holder_;
};

// A home of its own gives the run a private folder there: it runs at once.
TEST_F(PlantedRuntimeFolder, TheRunUsesAPrivateFolderOfItsOwnAndDoesNotWait) {
  const test_support::ChildResult r = run_silent_as_victim(home_.string());
  ASSERT_FALSE(r.timed_out) << "silent waited on another account's lock:\n" << test_support::head(r.output);
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("Another wiping process is already running."), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(home_ / "secret.txt")) << r.output;
  struct stat st {};
  ASSERT_EQ(::lstat((home_ / ".velmar-purgo-run").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, victim_.uid());
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // Nothing of the run went into the planted folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(planted_), fs::directory_iterator{}), 1);
}

// With no private place at all the run refuses with a message, at once.
TEST_F(PlantedRuntimeFolder, WithNoPrivatePlaceTheRunRefusesAndSaysWhy) {
  const test_support::ChildResult r = run_silent_as_victim(dir_.string());  // root's folder, not the victim's
  ASSERT_FALSE(r.timed_out) << "silent waited on another account's lock:\n" << test_support::head(r.output);
  EXPECT_NE(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("The lock that keeps one run at a time cannot be taken, so nothing was run: " + planted_),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("Another wiping process is already running."), std::string::npos) << r.output;
  EXPECT_TRUE(fs::exists(home_ / "secret.txt"));
}

}  // namespace
}  // namespace vp
