// SPDX-License-Identifier: GPL-3.0-or-later
// purgo /GFS=<mount point> on a loop image: the data of a deleted file is
// gone from the raw image afterwards, the files that live on stay whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../fs/free_image.h"
#include "purgo_run.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;

TEST(PurgoFreeSpace, DeletedDataLeavesTheImage) {
  // FAT: every free cluster can be taken by a file, so silent can say the
  // whole free space was written (ext4 holds some back: exit code 3).
  freetest::Image img(fstest::FsType::kVfat);
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << "FAT loop image: " << why;
  const std::string deleted_marker = freetest::repeated("VPPURGO-DELETED-", 256 * 1024);
  const std::string live_marker = freetest::repeated("VPPURGO-LIVE-", 8192);
  const sfs::path gone = sfs::path(img.mount_point()) / "gone.bin";
  const sfs::path live = sfs::path(img.mount_point()) / "live.bin";
  freetest::write_bytes(gone.string(), deleted_marker);
  freetest::write_bytes(live.string(), live_marker);
  // Unmounted once, so that the marker is really on the image before the
  // file is deleted (a FUSE file system may otherwise never write it).
  img.unmount();
  ASSERT_TRUE(fstest::raw_contains(img.raw(), "VPPURGO-DELETED-")) << "the marker never reached the image";
  ASSERT_EQ(img.mount(), "");
  sfs::remove(gone);

  test::PurgoSandbox box;
  auto r = box.run({"/GFS=" + img.mount_point()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(freetest::read_bytes(live.string()), live_marker);
  img.unmount();
  const std::string raw = img.raw();
  EXPECT_FALSE(fstest::raw_contains(raw, "VPPURGO-DELETED-")) << "deleted data is still on the image";
  EXPECT_TRUE(fstest::raw_contains(raw, "VPPURGO-LIVE-"));
}

TEST(PurgoFreeSpace, AMountPointThatIsNoFolderIsRefused) {
  test::PurgoSandbox box;
  auto r = box.run({"/GF=" + (box.dir.path / "no-such-volume").string()});
  EXPECT_EQ(r.code, 20) << r.output;
  EXPECT_NE(r.output.find("Not an existing folder"), std::string::npos) << r.output;
  r = box.run({"/GF"});  // the stored "drive" of a fresh profile names no folder here
  EXPECT_EQ(r.code, 20) << r.output;
  EXPECT_TRUE(box.scripts().empty());
}

}  // namespace
}  // namespace vp::purgo
