// SPDX-License-Identifier: GPL-3.0-or-later
// Where the passes go: on the file systems that take direct writes (ext4,
// xfs) every block of a file pass goes past the page cache, and so does the
// free-space fill but for the short writes at the volume's end; on a FUSE
// file system (FAT here) nothing does, and the erase is the same otherwise.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "fs_volume_fixture.h"
#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "wipe/erase_file.h"
#include "wipe/erase_run.h"
#include "wipe/free_space.h"
#include "wipe/method.h"

namespace vp {
namespace {

using fstest::FsType;

class Lines : public EraseLogLines {
 public:
  std::string all;
  void item(const std::string& l) override { all += l + "\n"; }
  void error(const std::string& l) override { all += "E:" + l + "\n"; }
};

struct DirectCase {
  FsType type;
  bool direct;  // the file system takes direct writes
};

class DirectBytes : public ::testing::TestWithParam<DirectCase> {};

TEST_P(DirectBytes, FilePassesAndTheFreeSpaceFillGoPastTheCacheWhereTheFileSystemTakesIt) {
  const DirectCase c = GetParam();
  fstest::LoopVolume vol(c.type);
  const std::string why = vol.create(64);
  if (!why.empty()) GTEST_SKIP() << fstest::fs_name(c.type) << ": " << why;
  const uint64_t size = (3u << 20) + 5;  // three MiB and a few bytes of a last cluster
  fstest::write_file(vol / "f.bin", fstest::filled("VP-DIRECT-BYTES|", size));
  ::sync();

  Lines log;
  EraseRun run;
  run.log = &log;
  run.settings.scramble = false;  // only the passes matter here
  fs::Fd folder;
  ASSERT_EQ(fs::open_folder(vol.mount_point(), folder), 0);
  const uint64_t cluster = fs::volume_of(folder.get()).cluster_size;
  ASSERT_GT(cluster, 0u);
  method m = method::make_default();
  ASSERT_EQ(erase_one_file(run, folder.get(), "f.bin", vol / "f.bin", m, true, fs::FsKind::kOther),
            FileOutcome::kErased)
      << log.all;
  // The pass covers the last cluster whole: every byte of it is aligned.
  const uint64_t pass = (size + cluster - 1) / cluster * cluster;
  EXPECT_EQ(run.direct_bytes, c.direct ? pass : 0u) << fstest::fs_name(c.type);

  const uint64_t after_file = run.direct_bytes;
  FreeSpaceOptions opt;
  opt.fill_reserve = true;
  const FreeSpaceResult r = wipe_free_space(run, vol.mount_point(), m, opt);
  EXPECT_EQ(r.status, FreeSpaceStatus::kErased) << log.all;
  ASSERT_GT(r.bytes_written, 8u << 20);
  const uint64_t fill_direct = run.direct_bytes - after_file;
  if (c.direct) {
    // Whole units go direct; what the volume takes at its very end in
    // smaller pieces goes through the cache.
    EXPECT_GT(fill_direct, r.bytes_written / 2) << fstest::fs_name(c.type);
    EXPECT_LE(fill_direct, r.bytes_written) << fstest::fs_name(c.type);
  } else {
    EXPECT_EQ(fill_direct, 0u) << fstest::fs_name(c.type);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, DirectBytes,
                         ::testing::Values(DirectCase{FsType::kExt4, true}, DirectCase{FsType::kXfs, true},
                                           DirectCase{FsType::kVfat, false}),
                         [](const ::testing::TestParamInfo<DirectCase>& i) { return std::string(fstest::fs_name(i.param.type)); });

}  // namespace
}  // namespace vp
