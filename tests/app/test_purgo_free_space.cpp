// SPDX-License-Identifier: GPL-3.0-or-later
// purgo /GFS=<mount point> on a loop image: the data of a deleted file is
// gone from the raw image afterwards, the files that live on stay whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../fs/free_image.h"
#include "app/settings.h"
#include "platform/registry.h"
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
  // A drive letter other than the system drive names no volume here.
  {
    Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
    Settings s(reg);
    ASSERT_TRUE(s.start());
    s.erase_for_good.set_string("EraseForGoodDrives", "D");
  }
  r = box.run({"/GF"});
  EXPECT_EQ(r.code, 20) << r.output;
  EXPECT_NE(r.output.find("Not a full path (give paths from /): D"), std::string::npos) << r.output;
  EXPECT_TRUE(box.scripts().empty());
}

TEST(PurgoFreeSpace, TheSystemDriveIsTheRootFileSystem) {
  struct Case {
    const char* stored;
    const char* read;
  } cases[] = {{"C", "/"},   {"c", "/"},     {"C:", "/"},         {"C:\\", "/"},
               {"D", "D"},   {"CD", "CD"},   {"/mnt/usb", "/mnt/usb"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(drive_as_mount_point(c.stored), c.read) << c.stored;
}

// "/G" and "/GR" of a fresh profile (EraseForGoodDrives "C") write a job for
// the root file system; a recording silent keeps the job instead of running
// it, so that nothing is filled here.
TEST(PurgoFreeSpace, TheDefaultDriveGivesAJobForTheRoot) {
  test::PurgoSandbox box;
  const sfs::path bin = box.dir.path / "bin";
  sfs::create_directories(bin);
  sfs::copy_file(sfs::path(VP_BINARY_DIR) / "bin" / "purgo", bin / "purgo");
  const sfs::path seen = box.dir.path / "seen";
  sfs::create_directories(seen);
  test::write_file(bin / "silent", "#!/bin/sh\ncp \"$1\" '" + seen.string() + "/'\nrm -f \"$1\"\nexit 0\n");
  sfs::permissions(bin / "silent", sfs::perms::owner_all);
  for (const char* arg : {"/G", "/GR"}) {
    SCOPED_TRACE(arg);
    sfs::remove_all(seen);
    sfs::create_directories(seen);
    auto r = box.run({arg}, (bin / "purgo").string());
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("Not a full path"), std::string::npos) << r.output;
    std::string job;
    for (const auto& e : sfs::directory_iterator(seen)) {
      std::ifstream in(e.path(), std::ios::binary);
      job.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(job.empty()) << r.output;
    EXPECT_NE(job.find("FREESPACE"), std::string::npos) << job;
    EXPECT_NE(job.find("\"/\""), std::string::npos) << job;
    EXPECT_EQ(job.find("\"C\""), std::string::npos) << job;
  }
}

}  // namespace
}  // namespace vp::purgo
