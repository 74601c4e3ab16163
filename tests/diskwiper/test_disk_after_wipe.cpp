// SPDX-License-Identifier: GPL-3.0-or-later
// What comes around a wipe on loop devices: the file system a partition had
// made again afterwards (FAT, NTFS, exFAT) and checked by the system's own
// checkers, and a file system that cannot be unmounted because a file on it
// is open, which must end that disk with nothing written.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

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
    EXPECT_NE(r.out.find(disk.part(c.part) + ": making the file system " + c.type), std::string::npos) << r.out;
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
  const std::string mnt = disk.mount_ext4(3, dir);
  ASSERT_FALSE(HasFailure());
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

TEST(DiskAfterWipe, AbortAfterADiskLeavesTheNextOneUntouchedAndContinueWipesIt) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-ask");
  PartitionedDisk disk;
  if (std::string why = disk.create(dir); !why.empty()) GTEST_SKIP() << why;
  const uint64_t p2 = 12288 * 512ull, p2_size = 8192 * 512ull;
  disk.detach();
  plant(disk.image(), 2048 * 512ull + 5, "MARKER-P1");
  plant(disk.image(), p2 + 5, "MARKER-P2-FIRST-BLOCK");
  if (std::string why = disk.create(dir, disk.image()); !why.empty()) GTEST_SKIP() << why;
  const std::string p2_before = slurp(disk.image()).substr(p2, p2_size);

  // /K asks after the first partition; abort: the second is not opened for
  // a single block, and the run says it was stopped.
  ConsoleRun r = run({"--console", "--loop", "/K", disk.part(1), disk.part(2)}, {"yes", "abort"});
  EXPECT_EQ(r.code, kExitAborted) << r.out << r.err;
  EXPECT_NE(r.out.find("Go on with the next disk, or abort the run?"), std::string::npos) << r.out;
  std::string raw = slurp(disk.image());
  EXPECT_TRUE(find_all(raw, {"MARKER-P1"}).empty());
  EXPECT_TRUE(raw.substr(p2, p2_size) == p2_before) << "the second partition was written after the abort";

  // Continue wipes the second one too.
  r = run({"--console", "--loop", "/K", disk.part(1), disk.part(2)}, {"yes", "continue"});
  EXPECT_EQ(r.code, kExitWiped) << r.out << r.err;
  raw = slurp(disk.image());
  EXPECT_TRUE(raw.substr(p2, p2_size) == std::string(p2_size, '\0'));
}

// The partitioned disk with a marker planted in its third partition, which
// the pause tests wipe. Empty, or why the machine cannot give it.
constexpr uint64_t p3 = 22528 * 512ull, p3_size = 16384 * 512ull;
std::string marked_third_partition(TempDir& dir, PartitionedDisk& disk) {
  if (std::string why = disk.create(dir); !why.empty()) return why;
  disk.detach();
  plant(disk.image(), p3 + 11, "MARKER-P3");
  return disk.create(dir, disk.image());
}

TEST(DiskAfterWipe, APausedWipeWritesNothingUntilTheKeyComesAgain) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-pause");
  PartitionedDisk disk;
  if (std::string why = marked_third_partition(dir, disk); !why.empty()) GTEST_SKIP() << why;
  const std::string before = slurp(disk.image());

  // "p" at the first look, then the test watches the image while the wipe
  // waits, then "p" again.
  int polls = 0;
  int polls_while_paused = 0;
  bool untouched_while_paused = true;
  auto keys = [&](ConsoleIo& io) {
    io.poll_key = [&]() -> std::optional<char> {
      ++polls;
      if (polls == 1) return 'p';
      if (polls_while_paused >= 0 && polls_while_paused < 5) {
        ++polls_while_paused;
        if (slurp(disk.image()) != before) untouched_while_paused = false;
        if (polls_while_paused == 5) {
          polls_while_paused = -1;
          return 'p';
        }
      }
      return std::nullopt;
    };
  };
  const ConsoleRun r = run({"--console", "--yes", "--loop", disk.part(3)}, {}, nullptr, keys);
  EXPECT_EQ(r.code, kExitWiped) << r.out << r.err;
  EXPECT_EQ(polls_while_paused, -1) << "the wipe went on without waiting for the key";
  EXPECT_TRUE(untouched_while_paused);
  EXPECT_NE(r.out.find("Paused"), std::string::npos) << r.out;
  const std::string raw = slurp(disk.image());
  EXPECT_TRUE(raw.substr(p3, p3_size) == std::string(p3_size, '\0'));

  // With /U (no user abort) there is no pause either.
  polls = 0;
  polls_while_paused = 0;
  const ConsoleRun u = run({"--console", "--yes", "--loop", "/U", disk.part(3)}, {}, nullptr, keys);
  EXPECT_EQ(u.code, kExitWiped) << u.out << u.err;
  EXPECT_EQ(polls, 0);
}

// Without a terminal a wipe is paused by job control: SIGTSTP (kill -TSTP, or
// Ctrl-Z) is taken between two transfers, said, and only then does the
// process stop; SIGCONT lets it finish. The run is a child process, so the
// stop is the child's alone.
TEST(DiskAfterWipe, AStopSignalPausesBetweenTransfersAndContinueFinishesTheWipe) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-tstp");
  PartitionedDisk disk;
  if (std::string why = marked_third_partition(dir, disk); !why.empty()) GTEST_SKIP() << why;

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(out[0]);
    // The signal comes as another program would send it, at the first look
    // for keys, while the wipe runs.
    bool sent = false;
    const ConsoleRun r = run({"--console", "--yes", "--loop", disk.part(3)}, {}, nullptr, [&](ConsoleIo& io) {
      io.poll_key = [&]() -> std::optional<char> {
        if (!sent) sent = ::kill(::getpid(), SIGTSTP) == 0;
        return std::nullopt;
      };
    });
    const std::string said = std::to_string(r.code) + "\n" + r.out + r.err;
    [[maybe_unused]] ssize_t w = ::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  int st = 0;
  ASSERT_EQ(::waitpid(child, &st, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(st)) << "the run ended without stopping";
  // Stopped by the run itself after it said so, not by the signal's own
  // action in the middle of a transfer.
  EXPECT_EQ(WSTOPSIG(st), SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(::kill(child, SIGCONT), 0);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  ASSERT_EQ(::waitpid(child, &st, 0), child);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(said.substr(0, said.find('\n')), std::to_string(kExitWiped)) << said;
  const size_t stopped = said.find("Stopped between two transfers");
  EXPECT_NE(stopped, std::string::npos) << said;
  EXPECT_NE(said.find("Going on.", stopped == std::string::npos ? 0 : stopped), std::string::npos) << said;
  const std::string raw = slurp(disk.image());
  EXPECT_TRUE(raw.substr(p3, p3_size) == std::string(p3_size, '\0'));
}

TEST(DiskAfterWipe, ADeviceReplacedAfterTheConfirmationIsNotWritten) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-swap");
  const std::string confirmed = (dir.path / "confirmed.img").string();
  const std::string other = (dir.path / "other.img").string();
  for (const std::string& img : {confirmed, other}) {
    std::ofstream(img) << std::string(8 << 20, 'K');
  }
  std::string dev;
  ASSERT_EQ(run_tool({"losetup", "-f", "--show", confirmed}, &dev), 0);
  dev = trimmed(dev);
  // While the person reads the confirmation, the loop device is given
  // another image of the same size, under the same name.
  auto swap = [&](ConsoleIo& io) {
    io.read_line = [&]() -> std::optional<std::string> {
      run_tool({"losetup", "-d", dev});
      for (int i = 0; i < 50 && run_tool({"losetup", dev, other}) != 0; ++i) ::usleep(100000);
      return std::string("yes");
    };
  };
  const ConsoleRun r = run({"--console", "--loop", dev}, {}, nullptr, swap);
  EXPECT_EQ(r.code, kExitNotWiped) << r.out << r.err;
  EXPECT_NE(r.err.find("changed since it was listed"), std::string::npos) << r.err;
  run_tool({"losetup", "-d", dev});
  EXPECT_EQ(slurp(other), std::string(8 << 20, 'K'));
  EXPECT_EQ(slurp(confirmed), std::string(8 << 20, 'K'));
}

}  // namespace
}  // namespace vp::disk
