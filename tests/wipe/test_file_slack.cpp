// SPDX-License-Identifier: GPL-3.0-or-later
// File slack wiping: what is written where, what stays, and which files are
// left alone.
#include "wipe/file_slack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/fill_file.h"
#include "test_free_space_util.h"

namespace vp {
namespace {

using namespace testing_support;
namespace sfs = std::filesystem;

using Job = RecordedRun;

// Seeded std::mt19937 output truncated to char, so the same n and seed always give the same
// string; the stop test regenerates expected contents this way instead of keeping copies.
std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g());
  return s;
}

// Size plus access and modification times, compared before and after a wipe to show that the
// file's visible metadata was put back; the change time is not kept.
struct Stamp {
  struct timespec atime, mtime;
  off_t size;
};
Stamp stamp(const std::string& p) {
  // The stat result is not checked: a missing path leaves the zero-initialised struct, so both
  // stamps read as zeros.
  struct stat st {};
  ::stat(p.c_str(), &st);
  return {st.st_atim, st.st_mtim, st.st_size};
}
void set_old_times(const std::string& p) {
  // Fixed past times with non-zero nanoseconds, so that restoring only whole seconds, or leaving
  // the wipe's own access time, makes same() fail.
  struct timespec ts[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
  ::utimensat(AT_FDCWD, p.c_str(), ts, 0);
}
bool same(const Stamp& a, const Stamp& b) {
  // Compares to the nanosecond, both fields of each timespec.
  return a.size == b.size && a.atime.tv_sec == b.atime.tv_sec && a.atime.tv_nsec == b.atime.tv_nsec &&
         a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
}

TEST(SlackRules, SlackAndSystemFolders) {
  struct Case {
    // 10000 bytes in 4096-byte clusters take 3 clusters = 12288, leaving 2288; a size on a
    // boundary or 0 leaves 0; 1 byte in 512 leaves 511; a cluster of 0 gives 0.
    uint64_t size, cluster, slack;
  } cases[] = {{10000, 4096, 2288}, {8192, 4096, 0}, {0, 4096, 0}, {1, 512, 511}, {100, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(slack_after(c.size, c.cluster), c.slack) << c.size;
  for (const char* p : {"/usr/lib/x.so", "/etc/passwd", "/boot/vmlinuz", "/bin/sh", "/sbin/init", "/lib64/ld.so",
                        "/usr"})
    EXPECT_TRUE(is_system_slack_path(p)) << p;
  // Only a system folder at the root counts, matched as a whole component: "/usrdata" and a nested
  // "/srv/u/usr" are not system paths.
  for (const char* p : {"/srv/u/usr/x", "/usrdata/x", "/tmp/etc", "/mnt/usb/boot.txt"})
    EXPECT_FALSE(is_system_slack_path(p)) << p;
}

TEST(FileSlack, EveryPassWritesTheSlackAndTheFileStaysAsItWas) {
  SmallVolume v("8m");
  if (!v.ok()) GTEST_SKIP() << v.why();
  const std::string data = random_bytes(10000, 1);
  write_file(v / "t/a.bin", data);
  write_file(v / "t/sub/whole.bin", random_bytes(8192, 2));
  write_file(v / "t/sub/empty", "");
  for (const char* f : {"t/a.bin", "t/sub/whole.bin"}) set_old_times(v / f);
  const Stamp before = stamp(v / "t/a.bin");
  Job j;
  // Three writing passes and a CHECK entry.
  j.m = parse_method("HEXA=$00\nHEXA=$FF\nRAND=$00$FF\nCHECK\n");
  // Progress base: estimated slack plus 100000 per file (a file ending on a
  // cluster boundary, or empty, is estimated at a whole cluster).
  const uint64_t weight = (2288 + 100000) + (4096 + 100000) + (4096 + 100000);
  // 102288 + 104096 + 104096 = 310480 for a.bin, whole.bin and empty.
  EXPECT_EQ(file_slack_weight(v / "t"), weight);
  FileSlackResult r = wipe_slack(j.run, v / "t", j.m);
  // Progress ends exactly on the estimate, even though whole.bin and empty got no bytes.
  EXPECT_EQ(j.run.done_weight, weight);
  EXPECT_TRUE(r.completed());
  EXPECT_EQ(r.files, 3u);
  // Files with no slack still count as wiped.
  EXPECT_EQ(r.wiped, 3u);
  EXPECT_EQ(r.bytes_written, 3u * 2288);  // three passes; the verified one not read back or written twice
  EXPECT_TRUE(same(stamp(v / "t/a.bin"), before));  // before reading it: a read moves the access time
  EXPECT_EQ(read_file(v / "t/a.bin"), data);
  // The slack writes never extend the file.
  EXPECT_EQ(sfs::file_size(v / "t/sub/whole.bin"), 8192u);
  EXPECT_TRUE(j.log.contains("-> File Slack " + (v / "t/a.bin")));
  EXPECT_TRUE(j.log.contains("-> File Slack " + (v / "t/sub/whole.bin")));
  EXPECT_TRUE(j.sink.reports.empty());
}

TEST(FileSlack, SystemFilesAreLeftUnlessTheSettingSaysOtherwise) {
  SmallVolume v("4m");
  if (!v.ok()) GTEST_SKIP() << v.why();
  write_file(v / "t/theirs.bin", random_bytes(5000, 3));
  // A file owned by uid 65534 rather than the user running the test, so the default options skip
  // it.
  ASSERT_EQ(::chown((v / "t/theirs.bin").c_str(), 65534, 65534), 0);
  Job j;
  FileSlackResult r = wipe_slack(j.run, v / "t", j.m);
  EXPECT_EQ(r.skipped, 1u);
  EXPECT_EQ(r.bytes_written, 0u);
  FileSlackOptions all;
  all.wipe_system_files = true;
  r = wipe_slack(j.run, v / "t", j.m, all);
  EXPECT_EQ(r.wiped, 1u);
  // 5000 bytes in 4096-byte tmpfs pages take 8192, so the default method's single pass writes 3192
  // bytes.
  EXPECT_EQ(r.bytes_written, 8192u - 5000u);
}

TEST(FileSlack, FifosLinksOtherMountsAndFilesOpenElsewhereAreLeftAlone) {
  SmallVolume v("4m");
  if (!v.ok()) GTEST_SKIP() << v.why();
  ScratchDir outside;
  write_file(outside / "target.bin", random_bytes(3000, 4));
  set_old_times(outside / "target.bin");
  const Stamp outside_before = stamp(outside / "target.bin");
  sfs::create_directories(v / "t");
  ASSERT_EQ(::mkfifo((v / "t/pipe").c_str(), 0600), 0);
  sfs::create_symlink(outside / "target.bin", v / "t/link.bin");
  sfs::create_directory_symlink(outside.path(), v / "t/linkdir");
  write_file(v / "t/log.txt", "appending");
  // Another volume mounted inside the folder is not entered.
  sfs::create_directories(v / "t/inner");
  ASSERT_EQ(::mount("tmpfs", (v / "t/inner").c_str(), "tmpfs", 0, "size=1m"), 0);
  write_file(v / "t/inner/x.bin", random_bytes(100, 5));
  // An open for appending held elsewhere makes log.txt a file in use, which is skipped.
  int holder = ::open((v / "t/log.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(holder, 0);
  Job j;
  FileSlackResult r = wipe_slack(j.run, v / "t", j.m);  // must not block on the FIFO
  ::close(holder);
  ::umount2((v / "t/inner").c_str(), MNT_DETACH);
  EXPECT_EQ(r.files, 2u);  // the FIFO and log.txt: not the links, not the inner volume's file
  EXPECT_FALSE(j.log.contains("x.bin"));
  // The target behind both links is not even read: its access time is unchanged.
  EXPECT_TRUE(same(stamp(outside / "target.bin"), outside_before));
  EXPECT_EQ(r.wiped, 0u);
  EXPECT_EQ(r.bytes_written, 0u);
  EXPECT_EQ(r.skipped, 2u);  // the FIFO and the file open for writing
  EXPECT_EQ(read_file(v / "t/log.txt"), "appending");
  // Once nobody else holds it, it gets its slack wiped.
  r = wipe_slack(j.run, v / "t/log.txt", j.m);
  EXPECT_EQ(r.wiped, 1u);
  EXPECT_EQ(read_file(v / "t/log.txt"), "appending");
}

TEST(WriteLease, AWriterOpeningTheFileWaitsUntilTheLeaseIsGivenBack) {
  ScratchDir d;
  write_file(d / "log.txt", "line\n");
  fs::Fd dir, f;
  ASSERT_EQ(fs::open_folder(d.path(), dir), 0);
  // The file is opened through its folder's descriptor, as the slack walk opens it.
  ASSERT_EQ(fs::open_for_slack(dir.get(), "log.txt", f), 0);
  fs::WriteLease lease;
  const int taken = lease.take(f.get());
  // Some file systems refuse leases; the test cannot run there.
  if (taken != 0) GTEST_SKIP() << "no leases here: " << fs::error_message(taken);
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Prints 'o' once open returns a descriptor, 'x' if it failed; either byte means open is no
    // longer blocked.
    int fd = ::open((d / "log.txt").c_str(), O_WRONLY | O_APPEND);
    char c = fd >= 0 ? 'o' : 'x';
    if (::write(pipefd[1], &c, 1) != 1) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipefd[1]);
  // Waits 300 ms for the child's byte; 0 means the child's open is still blocked by the lease.
  struct pollfd p = {pipefd[0], POLLIN, 0};
  // While the lease is held the writer's open cannot return.
  EXPECT_EQ(::poll(&p, 1, 300), 0);
  // Giving the lease back lets the child's open return, so the read below gets its byte.
  lease.release();
  char c = 0;
  EXPECT_EQ(::read(pipefd[0], &c, 1), 1);
  EXPECT_EQ(c, 'o');
  ::close(pipefd[0]);
  // Reaps the child so no zombie is left.
  int status = 0;
  ::waitpid(child, &status, 0);
}

TEST(FileSlack, AStopEndsTheWalkAndEveryFileKeepsItsSize) {
  SmallVolume v("4m");
  if (!v.ok()) GTEST_SKIP() << v.why();
  for (int i = 0; i < 20; ++i) write_file(v / ("t/f" + std::to_string(i)), random_bytes(100 + i, 10 + i));
  Job j;
  int polls = 0;
  // The stop is seen from the 13th poll on, partway through the 20 files.
  j.run.poll_stop = [&] { return ++polls > 12; };
  FileSlackResult r = wipe_slack(j.run, v / "t", j.m);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.completed());
  EXPECT_LT(r.wiped, 20u);
  // Each file's content is regenerated from its size and seed and must still match.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(read_file(v / ("t/f" + std::to_string(i))), random_bytes(100 + i, 10 + i));
}

TEST(FileSlack, AMissingFolderIsLoggedAsAWalkError) {
  Job j;
  FileSlackResult r = wipe_slack(j.run, "/nonexistent-vp-folder/x", j.m);
  EXPECT_TRUE(r.walk_errors);
  EXPECT_FALSE(r.completed());
  // The error is logged in this exact form, naming the folder that could not be walked.
  EXPECT_TRUE(j.log.contains("Error in module : EraseFileSlack (FindFirst (/nonexistent-vp-folder/x)"));
}

TEST(FileSlack, ARelativeTargetIsRefusedNotResolvedAgainstTheCurrentFolder) {
  ScratchDir d;
  write_file(d / "rel/f", "0123456789");
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  // From d, "rel" and "rel/f" would name real entries if they were resolved against the current
  // folder; the empty target is refused too.
  ASSERT_EQ(::chdir(d.path().c_str()), 0);
  for (const char* target : {"rel", "rel/f", ""}) {
    Job j;
    FileSlackResult r = wipe_slack(j.run, target, j.m);
    EXPECT_EQ(r.files, 0u) << target;
    EXPECT_TRUE(r.walk_errors) << target;
    EXPECT_FALSE(r.completed()) << target;
  }
  // Restores the working folder for the tests that follow.
  ASSERT_EQ(::chdir(old), 0);
  EXPECT_EQ(read_file(d / "rel/f"), "0123456789");
}

}  // namespace
}  // namespace vp
