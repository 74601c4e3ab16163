// SPDX-License-Identifier: GPL-3.0-or-later
// Mount points inside a target, or named by it, on a real volume: a folder
// or a single file bind-mounted there (from the same file system, so only
// the mount id tells them apart, or from a tmpfs). silent must neither
// enter nor write them, must name each one in the log and on standard
// error, and must not report the target erased; what the bind source holds
// stays byte for byte.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/texts.h"
#include "exec/exit_codes.h"
#include "fs_volume_fixture.h"
#include "silent_run.h"
#include "wipe/wipe_texts.h"

namespace vp {
namespace {

namespace stdfs = std::filesystem;
using fstest::JobTarget;
using fstest::SilentJob;
using fstest::SilentResult;

using fstest::put;

// Mounts on construction, unmounts (lazily, should the job have left
// something open) when the case is over.
class Mount {
 public:
  Mount(std::vector<std::string> argv, std::string target) : target_(std::move(target)) {
    ok_ = fstest::run_tool(argv) == 0;
  }
  ~Mount() {
    if (ok_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }

 private:
  std::string target_;
  bool ok_ = false;
};

struct MountCase {
  const char* name;
  bool file;         // a file is mounted, else a folder
  bool tmpfs;        // the folder comes from a tmpfs, else from the same volume
  const char* kind;  // the job's target kind
  bool named;        // the target names the mount point itself
};

void PrintTo(const MountCase& c, std::ostream* os) { *os << c.name; }

class MountPoints : public ::testing::TestWithParam<MountCase> {};

TEST_P(MountPoints, AreNeitherEnteredNorWrittenAndAreReported) {
  const MountCase& c = GetParam();
  if (!stdfs::exists(fstest::silent_program())) GTEST_SKIP() << "silent is not built";
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  const std::string why = vol.create(32);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;

  const std::string secret_file = "VP-BIND-SOURCE-FILE-must-stay|" + std::string(5000, 'F');
  const std::string secret_inner = "VP-BIND-SOURCE-FOLDER-must-stay|" + std::string(5000, 'D');
  put(vol / "src/file.bin", secret_file);
  put(vol / "src/dir/inner.bin", secret_inner);
  put(vol / "T/plain.txt", "erase me");
  put(vol / "T/sub/deep.txt", "erase me too");
  const std::string point = c.file ? vol / "T/sub/bound.bin" : vol / "T/sub/bound";
  if (c.file) {
    put(point, "");
  } else {
    stdfs::create_directories(point);
  }
  std::vector<std::string> argv = c.tmpfs ? std::vector<std::string>{"mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", point}
                                          : std::vector<std::string>{"mount", "--bind", c.file ? vol / "src/file.bin" : vol / "src/dir", point};
  Mount m(argv, point);
  if (!m.ok()) GTEST_SKIP() << "mount failed: " << argv[1];
  if (c.tmpfs) put(point + "/inner.bin", secret_inner);

  std::vector<std::string> args;
  if (c.named) {
    args = {point};
  } else if (std::string(c.kind) == "FILES" || std::string(c.kind) == "SUBFILES") {
    args = {"*", std::string(c.kind) == "FILES" ? vol / "T/sub" : vol / "T"};
  } else {
    args = {vol / "T"};
  }
  SilentJob job;
  const SilentResult r = job.run({JobTarget{c.kind, args}});

  // The bind source (or the tmpfs) keeps every byte.
  if (c.file) {
    EXPECT_TRUE(fstest::slurp(vol / "src/file.bin") == secret_file) << "the bound file lost bytes\n" << r.log;
  } else {
    EXPECT_TRUE(fstest::slurp((c.tmpfs ? point : vol / "src/dir") + "/inner.bin") == secret_inner)
        << "the bound folder lost bytes\n" << r.log;
  }
  EXPECT_TRUE(stdfs::exists(point));
  // Named in the log and on standard error, and the job is not complete.
  const std::string warning = wipe_text("WIPE_MOUNTPOINT") + point;
  EXPECT_EQ(r.count(warning), 1) << r.log;
  EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
  EXPECT_EQ(r.exit_code, exit_code::items_not_erased) << r.log << r.err;
  // The rest of the target went, except the folders that hold the mount point.
  if (!c.named) {
    EXPECT_FALSE(stdfs::exists(vol / "T/sub/deep.txt")) << r.log;
  }
  if (std::string(c.kind) == "FOLDER" && !c.named) {
    EXPECT_FALSE(stdfs::exists(vol / "T/plain.txt")) << r.log;
    EXPECT_TRUE(stdfs::exists(vol / "T/sub"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MountPoints,
    ::testing::Values(MountCase{"FolderSameVolumeInFolder", false, false, "FOLDER", false},
                      MountCase{"FolderTmpfsInFolder", false, true, "FOLDER", false},
                      MountCase{"FileInFolder", true, false, "FOLDER", false},
                      MountCase{"FileNamed", true, false, "SINGLEFILE", true},
                      MountCase{"FileByMask", true, false, "FILES", false},
                      MountCase{"FolderInSubfiles", false, false, "SUBFILES", false},
                      MountCase{"FileInSubfiles", true, false, "SUBFILES", false},
                      MountCase{"FolderInFolderContents", false, false, "FILES&FOLDERS", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vp
