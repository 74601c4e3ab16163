// SPDX-License-Identifier: GPL-3.0-or-later
// A log the job asked for that cannot be written: the erase goes on, the run
// ends with the log-not-written code, standard error names the log and the
// reason, and an unattended run says that nobody was asked.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "exec/exit_codes.h"
#include "silent_child.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

// VP_BINARY_DIR is fixed at build time, so this path can name a runner that was never built; the
// test checks for it and skips instead of failing.
const std::string kSilent = std::string(VP_BINARY_DIR) + "/bin/silent";

// Substring check used to find the expected lines anywhere in the child's combined output.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A small tmpfs for the time of one test.
class SmallMount {
 public:
  // The mount point is created first because mount needs an existing directory. A failed mount is
  // recorded rather than thrown, and errno is read at once so the ASSERT after construction can
  // show why.
  SmallMount(const fs::path& at, unsigned long flags, const char* options) : at_(at) {
    fs::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", flags, options) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallMount() {
    // Unmounts only what this object mounted. MNT_DETACH detaches the mount even if something
    // inside is still busy, so the test's temp folder can be removed afterwards.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string error_;
};

TEST(LogFailure, EraseGoesOnAndTheRunSaysTheLogIsMissing) {
  if (!fs::exists(kSilent)) GTEST_SKIP() << kSilent << " is not built (build the silent target first)";
  // Both the read-only and the full volume are tmpfs mounts, and mounting needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a read-only and a full volume are mounted for the log";
  test_support::TempDir temp{"vp-logfail"};
  const fs::path dir = temp.path;
  // "logdir/erase.log" is made as a directory, so the "folder in the way" case points the log at a
  // folder and the open fails with EISDIR.
  for (const char* sub : {"registry", "xdg", "run", "logdir/erase.log"}) fs::create_directories(dir / sub);
  // The runtime directory is made owner-only before the child is told to use it.
  fs::permissions(dir / "run", fs::perms::owner_all);
  // A regular file named blocker: a log path that goes through it as if it were a folder fails
  // with ENOTDIR.
  std::ofstream(dir / "blocker") << "a file where the log's folder should be";

  // Mounted MS_RDONLY, so creating the log file there fails with EROFS.
  SmallMount read_only(dir / "ro", MS_RDONLY, "size=64k");
  ASSERT_TRUE(read_only.mounted()) << read_only.error();
  SmallMount full(dir / "full", 0, "size=64k");
  ASSERT_TRUE(full.mounted()) << full.error();
  {
    // Fill it to the last block, and the last inode stays free.
    std::ofstream filler(dir / "full" / "filler", std::ios::binary);
    // Writes 4096-byte blocks and flushes each one, so the write that runs out of space is the one
    // that fails and ends the loop. Any later file creation on this volume then gets ENOSPC.
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  }

  // Each case pairs a log path with the strerror text the runner must print for it.
  struct Case {
    const char* name;
    fs::path log;
    std::string reason;
  } cases[] = {
      {"read-only folder", dir / "ro" / "erase.log", std::strerror(EROFS)},
      {"folder in the way", dir / "logdir" / "erase.log", std::strerror(EISDIR)},
      {"file in the way of its folder", dir / "blocker" / "erase.log", std::strerror(ENOTDIR)},
      {"full volume", dir / "full" / "erase.log", std::strerror(ENOSPC)},
  };
  // The same run is repeated for each case, so the data files are made again each time because the
  // previous run erased them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<fs::path> files = {dir / "data" / "a.txt", dir / "data" / "b.txt"};
    fs::create_directories(dir / "data");
    for (const fs::path& f : files) std::ofstream(f) << "MARKER";
    const fs::path job = dir / "job.wjb";
    // trunc replaces the previous case's job. It names two single-file targets, turns
    // confirmations and error dialogs off, and turns logging on with LOGFILE set to the case's
    // unwritable path.
    std::ofstream(job, std::ios::trunc) << "AREA job\nCHECKED\nUSERTARGET SINGLEFILE \"" << files[0].string()
                                        << "\"\nUSERTARGET SINGLEFILE \"" << files[1].string()
                                        << "\"\nENDAREA\nDESCRIPTOR job\nSTANDARD\nDESCRIPTORMAIN\nEXECEXPORTED\n"
                                           "ENDDESCRIPTOR\nSHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nUSE_LOG 1\n"
                                           "LOG_ERRORS_ONLY 0\nLOGFILE \""
                                        << c.log.string() << "\"\n";
    test_support::ChildOptions o;
    o.program = kSilent;
    o.argv = {"silent", job.string()};
    // Registry, XDG folders and the final-actions record all point inside the temp folder, so the
    // child reads and writes nothing outside it.
    o.env = {"VP_REGISTRY_DIR=" + (dir / "registry").string(), "XDG_DATA_HOME=" + (dir / "xdg").string(),
             "XDG_CONFIG_HOME=" + (dir / "xdg").string(),      "XDG_RUNTIME_DIR=" + (dir / "run").string(),
             "VP_FINAL_ACTIONS_RECORD=" + (dir / "final").string()};
    o.output_file = (dir / "out.txt").string();
    o.limit = std::chrono::minutes(3);
    const test_support::ChildResult r = test_support::run_child(o);
    // Without an exit code the other checks mean nothing, so ASSERT ends the case and prints the
    // start of the output.
    ASSERT_TRUE(r.code.has_value()) << test_support::head(r.output);
    EXPECT_EQ(*r.code, exit_code::log_not_written) << test_support::head(r.output);
    // The erase itself did not depend on the log.
    for (const fs::path& f : files) EXPECT_FALSE(fs::exists(f)) << f << "\n" << test_support::head(r.output);
    // Expected form: prefix, the log path, ": ", then the system's text for the error. For
    // example, ".../ro/erase.log: " followed by strerror(EROFS).
    const std::string named = "Error writing to log file: " + c.log.string() + ": " + c.reason;
    EXPECT_TRUE(contains(r.output, named)) << test_support::head(r.output);
    // The run shows no dialogs, so it must say that nobody could be asked.
    EXPECT_TRUE(contains(r.output, "Nobody can answer here")) << test_support::head(r.output);
  }
}

}  // namespace
}  // namespace vp
