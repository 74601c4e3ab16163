// SPDX-License-Identifier: GPL-3.0-or-later
// Whole loop devices: a partitioned image wiped and searched raw, a mounted
// partition that stays untouched until the user says yes, the devices that
// are refused, and real I/O errors from an image that fails chosen offsets.
#include <gtest/gtest.h>

#include "../fs/faulty_image.h"
#include "common/byte_search.h"
#include "diskwiper/wipe_run.h"
#include "disk_fixture.h"

namespace vp::disk {
namespace {

using namespace disk_test;

TEST(DiskDevices, AWipedPartitionedDiskHoldsNoMarkerAnywhere) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-dev");
  PartitionedDisk disk;
  if (std::string why = disk.create(dir); !why.empty()) GTEST_SKIP() << why;
  // A file system with a file in the third partition, raw markers in the
  // other two, in every gap and in the backup partition table's sectors.
  ASSERT_EQ(run_tool({"mkfs.ext4", "-q", "-F", disk.part(3)}), 0);
  const std::string mnt = (dir.path / "mnt").string();
  sfs::create_directories(mnt);
  ASSERT_EQ(run_tool({"mount", disk.part(3), mnt}), 0);
  std::ofstream(mnt + "/secret.txt") << std::string(3000, 'x') << "MARKER-IN-EXT4-FILE";
  ASSERT_EQ(run_tool({"umount", mnt}), 0);
  disk.detach();  // plant through the image, then attach again
  const std::vector<std::pair<uint64_t, std::string>> markers = {
      {512 * 40, "MARKER-GAP-BEFORE-P1"},       {512 * 2048 + 100, "MARKER-P1-START"},
      {512 * 9000, "MARKER-P1-MIDDLE"},          {512 * 11000, "MARKER-GAP-P1-P2"},
      {512 * 12288 + 7, "MARKER-P2-START"},      {512 * 20479 + 400, "MARKER-P2-LAST-SECTOR"},
      {512 * 21000, "MARKER-GAP-P2-P3"},         {PartitionedDisk::kSize - 512 * 20, "MARKER-BACKUP-GPT"},
      {PartitionedDisk::kSize - 512 * 2 + 3, "MARKER-BEFORE-LAST"},
  };
  for (const auto& [off, text] : markers) plant(disk.image(), off, text);
  std::vector<std::string> needles;
  for (const auto& m : markers) needles.push_back(m.second);
  needles.push_back("MARKER-IN-EXT4-FILE");
  if (std::string why = disk.create(dir, disk.image()); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(find_all(slurp(disk.image()), needles).size(), needles.size()) << "markers not planted";

  // Zero method and a random pass with verification.
  MethodList methods;
  method rnd;
  ASSERT_FALSE(parse_method_text("METHODNR=5\nNAME=Random verified\nRAND=$00$FF\nCHECK\n", "r.met", rnd));
  methods.add(rnd);
  for (const char* m : {"/M1", "/M0"}) {
    const ConsoleRun r = run({"--console", "--yes", "--loop", m, disk.dev()}, {}, &methods);
    EXPECT_EQ(r.code, kExitWiped) << r.out << r.err;
    EXPECT_NE(r.out.find("pass 1 of"), std::string::npos) << r.out;
  }
  disk.detach();
  const std::string raw = slurp(disk.image());
  ASSERT_EQ(raw.size(), PartitionedDisk::kSize);
  const auto found = find_all(raw, needles);
  for (const auto& f : found) ADD_FAILURE() << "marker left at byte " << f.offset;
  EXPECT_EQ(raw, std::string(PartitionedDisk::kSize, '\0'));
}

TEST(DiskDevices, AMountedPartitionIsLeftAloneUntilTheUserSaysYes) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-dev");
  PartitionedDisk disk;
  if (std::string why = disk.create(dir); !why.empty()) GTEST_SKIP() << why;
  const std::string mnt = disk.mount_ext4(2, dir);
  ASSERT_FALSE(HasFailure());
  std::ofstream(mnt + "/kept.txt") << "MARKER-MOUNTED-FILE";
  ::sync();

  // No (and no answer at all) keeps it mounted and writes nothing.
  for (std::deque<std::string> answers : {std::deque<std::string>{"yes", "no"}, std::deque<std::string>{"yes"}}) {
    const ConsoleRun r = run({"--console", "--loop", disk.dev()}, answers);
    EXPECT_EQ(r.code, kExitNotWiped) << r.out << r.err;
    EXPECT_NE(r.out.find(mnt), std::string::npos) << "the confirmation names the mount: " << r.out;
    std::string text;
    EXPECT_EQ(slurp(mnt + "/kept.txt"), "MARKER-MOUNTED-FILE");
  }
  // /W answers no for the user: unmounting always needs a person's yes.
  EXPECT_EQ(run({"--console", "--yes", "--loop", "/W", disk.part(2)}, {}).code, kExitNotWiped);
  EXPECT_EQ(slurp(mnt + "/kept.txt"), "MARKER-MOUNTED-FILE");

  // Yes unmounts (never lazily) and wipes.
  const ConsoleRun r = run({"--console", "--loop", disk.part(2)}, {"yes", "yes"});
  EXPECT_EQ(r.code, kExitWiped) << r.out << r.err;
  disk.mounted_.clear();
  EXPECT_FALSE(sfs::exists(mnt + "/kept.txt"));
  // Formatted again with the file system it had, and empty.
  std::string type;
  run_tool({"blkid", "-p", "-o", "value", "-s", "TYPE", disk.part(2)}, &type);
  EXPECT_EQ(trimmed(type), "ext4");
  ASSERT_EQ(run_tool({"mount", disk.part(2), mnt}), 0);
  EXPECT_FALSE(sfs::exists(mnt + "/kept.txt"));
  ASSERT_EQ(run_tool({"umount", mnt}), 0);
  disk.detach();
  EXPECT_TRUE(find_all(slurp(disk.image()), {"MARKER-MOUNTED-FILE"}).empty());
}

TEST(DiskDevices, DevicesThatMustNotBeWrittenAreRefusedWithNothingWritten) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-dev");
  PartitionedDisk disk;
  if (std::string why = disk.create(dir); !why.empty()) GTEST_SKIP() << why;
  const std::string before = slurp(disk.image());
  // The device that holds "/" (a link to it is judged as the device).
  std::string root_dev;
  run_tool({"findmnt", "-n", "-o", "SOURCE", "/"}, &root_dev);
  root_dev = trimmed(root_dev);
  const std::string link = (dir.path / "to-root").string();
  if (!root_dev.empty() && root_dev[0] == '/') sfs::create_symlink(root_dev, link);
  std::string ro_dev;
  ASSERT_EQ(run_tool({"losetup", "-r", "-f", "--show", disk.image()}, &ro_dev), 0);
  ro_dev = trimmed(ro_dev);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{"--console", "--yes", disk.dev()}, kExitRefused, "only with --loop"},
      {{"--console", "--yes", "--loop", disk.image()}, kExitRefused, "Not a block device"},
      {{"--console", "--yes", "--loop", (dir.path / "none").string()}, kExitRefused, "No such device"},
      {{"--console", "--yes", "--loop", ro_dev}, kExitRefused, "Read-only"},
      {{"--console", "--yes", "--loop", "/B99", disk.dev()}, kExitRefused, "Invalid Parameter"},
      {{"--console", "--yes", "--loop", "/M7", disk.dev()}, kExitRefused, "Invalid Parameter"},
      {{"--console", "--yes", "--loop", disk.dev(), disk.part(1)}, kExitRefused, ""},
      {{"--console", "--loop", disk.dev()}, kExitNotConfirmed, "Not confirmed"},
  };
  for (const Case& c : cases) {
    const ConsoleRun r = run(c.args, {"ye"});
    EXPECT_EQ(r.code, c.code) << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  if (sfs::is_symlink(link)) {
    const ConsoleRun r = run({"--console", "--yes", "--loop", link}, {});
    EXPECT_EQ(r.code, kExitRefused);
    EXPECT_NE(r.err.find("running system"), std::string::npos) << r.err;
  }
  run_tool({"losetup", "-d", ro_dev});
  disk.detach();
  EXPECT_EQ(slurp(disk.image()), before);
}

TEST(DiskDevices, ADeviceSetReadOnlyAfterTheListingIsRefusedBeforeTheConfirmation) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  if (!fstest::have_tool("blockdev")) GTEST_SKIP() << "blockdev not installed";
  TempDir dir("vp-disk-dev");
  PartitionedDisk disk;
  if (std::string why = disk.create(dir); !why.empty()) GTEST_SKIP() << why;
  // The wizard's list stays up while the person chooses: listed writable,
  // then set read-only (a partition, and a whole disk over its partitions).
  struct Listing : TDiskManager {
    int show_question(const std::string&, const std::string&, Buttons, DialogKind) override { return mrNo; }
  } manager;
  manager.detect(true, "/sys", false);
  std::string why;
  TBlockDisk* whole = manager.find(disk.dev(), why);
  ASSERT_NE(whole, nullptr) << why;
  TBlockDisk* part = manager.find(disk.part(2), why);
  ASSERT_NE(part, nullptr) << why;
  EXPECT_EQ(offer_refusal(manager, *part), "");
  EXPECT_TRUE(refusals(manager, {part}).empty());
  for (TBlockDisk* d : {part, whole}) {
    ASSERT_EQ(run_tool({"blockdev", "--setro", d->fName}), 0);
    EXPECT_EQ(offer_refusal(manager, *d), "CONSOLE_READONLY") << d->fName;
    EXPECT_EQ(refusals(manager, {d}), (std::vector<Refusal>{{"CONSOLE_READONLY", d->fName}}));
    ASSERT_EQ(run_tool({"blockdev", "--setrw", d->fName}), 0);
  }
  EXPECT_EQ(offer_refusal(manager, *part), "");
}

#ifdef VP_FAULTY_DISK
// A loop device over an image served by the faulty FUSE program.
// Blocks of the image that do not hold `byte` in every position.
std::vector<uint64_t> blocks_not(const std::string& raw, char byte) {
  std::vector<uint64_t> out;
  for (uint64_t b = 0; b * 512 < raw.size(); ++b)
    if (raw.compare(b * 512, 512, std::string(512, byte)) != 0) out.push_back(b);
  return out;
}

TEST(DiskDevices, AFailingWriteIsRetriedBlockByBlockAndSkippedBlocksAreReported) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-dev");
  fstest::FaultyImage disk;
  if (std::string why = disk.create(8ull << 20, 'O'); !why.empty()) GTEST_SKIP() << why;
  disk.fail("w 1048576 4096");  // blocks 2048 .. 2055
  const std::string report = (dir.path / "report.txt").string();
  std::deque<std::string> answers = {"yes", "J. Doe", "faulty image", "retry"};
  for (int i = 0; i < 8; ++i) answers.push_back("ignore");
  const ConsoleRun r = run({"--console", "--loop", "/D", "/R" + report, disk.dev()}, answers);
  EXPECT_EQ(r.code, kExitNotWiped) << r.out << r.err;
  disk.fail("0");
  // Exactly the failing blocks kept their old data; every other one is zero.
  const std::string raw = slurp(disk.backing());
  const std::vector<uint64_t> expected = {2048, 2049, 2050, 2051, 2052, 2053, 2054, 2055};
  EXPECT_EQ(blocks_not(raw, '\0'), expected);
  for (uint64_t b : expected) EXPECT_EQ(raw.substr(b * 512, 512), std::string(512, 'O'));
  const std::string text = slurp(report);
  for (uint64_t b : expected)
    EXPECT_NE(text.find("Block " + std::to_string(b) + " of 16384\r\n"), std::string::npos) << b;
  auto count = [&text](const std::string& s) {
    std::size_t n = 0;
    for (std::size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Decision: Retry\r\n"), 1u);
  EXPECT_EQ(count("Decision: Ignore\r\n"), 8u);
  // Nine questions, each with the data the pass meant to write, never the
  // old data ("O") that is still on the medium.
  EXPECT_EQ(count("WARNING: The following sector"), 9u);
  EXPECT_EQ(text.find("4F 4F 4F 4F"), std::string::npos);
  EXPECT_NE(text.find("00000000: 00 00 00 00 00 00 00 00 - 00 00 00 00 00 00 00 00 ????????????????\r\n"),
            std::string::npos);
}

TEST(DiskDevices, AnUnreadableBlockFailsTheVerificationAndAbortEndsTheDisk) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-dev");
  fstest::FaultyImage disk;
  if (std::string why = disk.create(8ull << 20, 'O'); !why.empty()) GTEST_SKIP() << why;
  MethodList methods;
  method m;
  ASSERT_FALSE(parse_method_text("METHODNR=3\nNAME=Verified zeros\nHEXA=$00\nCHECK\n", "v.met", m));
  methods.add(m);
  // Reading back fails at block 4096: /W skips it, the check differs, /W
  // refuses the difference.
  disk.fail("r 2097152 512");
  const std::string report = (dir.path / "report.txt").string();
  ConsoleRun r = run({"--console", "--yes", "--loop", "/W", "/M1", "/R" + report, disk.dev()}, {}, &methods);
  EXPECT_EQ(r.code, kExitNotWiped) << r.out << r.err;
  EXPECT_NE(r.err.find("differs from what was written, first at byte 2097152"), std::string::npos) << r.err;
  const std::string text = slurp(report);
  EXPECT_NE(text.find("Error_Read\r\nDecision: Ignore\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Error_Verify\r\nDecision: No\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ErrorXDiskIO\r\n"), std::string::npos) << text;

  // A write error answered Abort ends the disk as an error (not a user abort).
  disk.fail("w 0 512");
  r = run({"--console", "--loop", disk.dev()}, {"yes", "abort"});
  EXPECT_EQ(r.code, kExitNotWiped) << r.out << r.err;
}
#endif

}  // namespace
}  // namespace vp::disk
