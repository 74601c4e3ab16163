// What comes around a wipe on loop devices: the file system a partition had
// made again afterwards (FAT, NTFS, exFAT) and checked by the system's own
// checkers, and a file system that cannot be unmounted because a file on it
// is open, which must end that disk with nothing written.
#include <fcntl.h>

#include <gtest/gtest.h>

#include "common/byte_search.h"
#include "disk_fixture.h"

namespace vp::disk {
namespace {

using namespace disk_test;

TEST(DiskAfterWipe, EachPartitionGetsTheFileSystemItHadAndItChecksClean) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    int part;
    std::vector<std::string> mkfs;  // the device comes last
    const char* type;               // as blkid names it
    std::vector<std::string> check; // read-only check, the device comes last
    const char* marker;
  } cases[] = {
      {1, {"mkfs.fat"}, "vfat", {"fsck.fat", "-n"}, "MARKER-ON-FAT"},
      {2, {"mkfs.ntfs", "-q", "-f", "-F"}, "ntfs", {"ntfsfix", "-n"}, "MARKER-ON-NTFS"},
      {3, {"mkfs.exfat"}, "exfat", {"fsck.exfat", "-n"}, "MARKER-ON-EXFAT"},
  };
  for (const Case& c : cases)
    for (const std::string& tool : {c.mkfs[0], c.check[0]})
      if (!fstest::have_tool(tool)) GTEST_SKIP() << tool << " not installed";

  TempDir dir("vp-disk-fmt");
  PartitionedDisk disk;
  if (std::string why = disk.create(dir); !why.empty()) GTEST_SKIP() << why;
  const uint64_t part_start[] = {0, 2048 * 512ull, 12288 * 512ull, 22528 * 512ull};
  std::vector<std::string> args = {"--console", "--yes", "--loop", "/F"};
  for (const Case& c : cases) {
    std::vector<std::string> mk = c.mkfs;
    mk.push_back(disk.part(c.part));
    ASSERT_EQ(run_tool(mk), 0) << c.mkfs[0];
    args.push_back(disk.part(c.part));
  }
  // Old data in the middle of each file system, where no formatter writes.
  disk.detach();
  for (const Case& c : cases) plant(disk.image(), part_start[c.part] + 3 * 512 * 1024 + 17, c.marker);
  if (std::string why = disk.create(dir, disk.image()); !why.empty()) GTEST_SKIP() << why;

  const ConsoleRun r = run(args, {});
  EXPECT_EQ(r.code, kExitWiped) << r.out << r.err;
  for (const Case& c : cases) {
    std::string type;
    run_tool({"blkid", "-p", "-o", "value", "-s", "TYPE", disk.part(c.part)}, &type);
    EXPECT_EQ(trimmed(type), c.type) << "partition " << c.part;
    std::vector<std::string> check = c.check;
    check.push_back(disk.part(c.part));
    std::string said;
    EXPECT_EQ(run_tool(check, &said), 0) << c.check[0] << ": " << said;
  }
  disk.detach();
  const std::string raw = slurp(disk.image());
  for (const Case& c : cases) EXPECT_TRUE(find_all(raw, {c.marker}).empty()) << c.marker;
}

TEST(DiskAfterWipe, AFileSystemThatCannotBeUnmountedEndsTheDiskWithNothingWritten) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-busy");
  PartitionedDisk disk;
  if (std::string why = disk.create(dir); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(run_tool({"mkfs.ext4", "-q", "-F", disk.part(3)}), 0);
  const std::string mnt = (dir.path / "mnt").string();
  sfs::create_directories(mnt);
  ASSERT_EQ(run_tool({"mount", disk.part(3), mnt}), 0);
  disk.mounted_ = mnt;
  std::ofstream(mnt + "/open.txt") << "MARKER-OPEN-FILE";
  ASSERT_EQ(run_tool({"mount", "-o", "remount,ro", mnt}), 0);  // nothing more reaches the image from the mount
  const int held = ::open((mnt + "/open.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string before = slurp(disk.image());

  // The whole disk and the partition itself: yes to the wipe, yes to the
  // unmount, which the kernel refuses while the file is open.
  for (const std::string& dev : {disk.dev(), disk.part(3)}) {
    const ConsoleRun r = run({"--console", "--loop", dev}, {"yes", "yes"});
    EXPECT_EQ(r.code, kExitNotWiped) << r.out << r.err;
    EXPECT_NE(r.err.find("busy"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(disk.image()), before) << dev << ": bytes changed";
    std::string target;
    run_tool({"findmnt", "-n", "-o", "TARGET", disk.part(3)}, &target);
    EXPECT_EQ(trimmed(target), mnt) << "still mounted, never detached lazily";
  }
  ::close(held);
}

}  // namespace
}  // namespace vp::disk
