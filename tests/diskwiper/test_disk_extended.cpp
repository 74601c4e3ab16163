// SPDX-License-Identifier: GPL-3.0-or-later
// An MBR extended partition holds only the chain of the logical partitions
// inside it: wiping it would destroy them, so it is refused like a disk
// together with its own partition, naming what it holds.
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/byte_search.h"
#include "disk_fixture.h"

namespace vp::disk {
namespace {

using namespace disk_test;

// A DOS-labelled image on a loop device with its partitions scanned by the
// kernel (losetup -P, or partx where the loop driver does not scan): a
// primary, an extended, and two logicals inside it.
class MbrDisk {
 public:
  ~MbrDisk() {
    if (dev_.empty()) return;
    run_tool({"partx", "-d", dev_});
    run_tool({"losetup", "-d", dev_});
  }
  std::string create(const TempDir& dir) {
    image_ = (dir.path / "mbr.img").string();
    std::ofstream(image_).close();
    sfs::resize_file(image_, 24ull << 20);
    const std::string table = (dir.path / "table").string();
    std::ofstream(table) << "label: dos\n"
                            "start=2048, size=8192, type=83\n"
                            "start=12288, size=36864, type=5\n"
                            "start=14336, size=8192, type=83\n"
                            "start=24576, size=8192, type=83\n";
    if (run_tool({"sh", "-c", "sfdisk -q " + image_ + " < " + table}) != 0) return "sfdisk failed";
    // Marker bytes in each logical partition's data and in the primary.
    plant(image_, 2048 * 512ull + 7, "MARKER-PRIMARY");
    plant(image_, 14336 * 512ull + 7, "MARKER-LOGICAL-5");
    plant(image_, 24576 * 512ull + 7, "MARKER-LOGICAL-6");
    std::string dev;
    if (run_tool({"losetup", "-P", "-f", "--show", image_}, &dev) != 0) return "losetup -P failed";
    dev_ = trimmed(dev);
    for (int i = 0; i < 20 && ::access(part(6).c_str(), F_OK) != 0; ++i) ::usleep(100000);
    if (::access(part(6).c_str(), F_OK) != 0) run_tool({"partx", "-a", dev_});
    for (int i = 0; i < 50 && ::access(part(6).c_str(), F_OK) != 0; ++i) ::usleep(100000);
    if (::access(part(6).c_str(), F_OK) != 0) return "no device nodes for the logical partitions";
    return {};
  }
  std::string part(int n) const { return dev_ + "p" + std::to_string(n); }
  const std::string& image() const { return image_; }

 private:
  std::string image_, dev_;
};

TEST(DiskExtended, AnExtendedPartitionIsRefusedNamingItsLogicalsAndNothingIsWritten) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-ext");
  MbrDisk disk;
  if (std::string why = disk.create(dir); !why.empty()) GTEST_SKIP() << why;
  const std::string before = slurp(disk.image());
  std::string table_before;
  ASSERT_EQ(run_tool({"sfdisk", "-d", disk.image()}, &table_before), 0);

  // Alone, and together with a primary the run could otherwise wipe.
  for (const std::vector<std::string>& devices :
       {std::vector<std::string>{disk.part(2)}, std::vector<std::string>{disk.part(1), disk.part(2)}}) {
    std::vector<std::string> args = {"--console", "--yes", "--loop"};
    args.insert(args.end(), devices.begin(), devices.end());
    const ConsoleRun r = run(args, {});
    EXPECT_EQ(r.code, kExitRefused) << r.out << r.err;
    EXPECT_NE(r.err.find("An extended partition holds the logical partitions"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(disk.part(2) + " (" + disk.part(5) + ", " + disk.part(6) + ")"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Wiping"), std::string::npos) << r.out;
  }
  const std::string after = slurp(disk.image());
  for (const char* marker : {"MARKER-PRIMARY", "MARKER-LOGICAL-5", "MARKER-LOGICAL-6"})
    EXPECT_EQ(find_all(after, {marker}).size(), 1u) << marker;
  EXPECT_TRUE(after == before) << "bytes of the image changed";
  std::string table_after;
  ASSERT_EQ(run_tool({"sfdisk", "-d", disk.image()}, &table_after), 0);
  EXPECT_EQ(table_after, table_before);

  // A logical partition itself is no extended one and is wiped.
  const ConsoleRun r = run({"--console", "--yes", "--loop", disk.part(5)}, {});
  EXPECT_EQ(r.code, kExitWiped) << r.out << r.err;
  const std::string wiped = slurp(disk.image());
  EXPECT_TRUE(find_all(wiped, {"MARKER-LOGICAL-5"}).empty());
  EXPECT_EQ(find_all(wiped, {"MARKER-LOGICAL-6"}).size(), 1u);
  EXPECT_EQ(find_all(wiped, {"MARKER-PRIMARY"}).size(), 1u);
}

}  // namespace
}  // namespace vp::disk
