// SPDX-License-Identifier: GPL-3.0-or-later
// Every call of the platform that changes data or a file's state reaches the
// system through the sys_calls table, so that a fault put there strikes it:
// stream writes, mode and owner changes, volume flushes, ioctl requests,
// unmounts, the renames of the fallback paths and the overwrite loop's own
// writes. And the one loop that writes a whole buffer keeps going after
// short and interrupted writes and says where it stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../support/sys_call_guard.h"
#include "../support/temp_dir.h"
#include "platform/block_device.h"
#include "platform/durable_file.h"
#include "platform/foreign_files.h"
#include "platform/fs_handle.h"
#include "platform/fs_mode.h"
#include "platform/fs_streams.h"
#include "platform/io_thread.h"
#include "platform/sys_calls.h"
#include "platform/volume.h"

namespace vp {
namespace {

using test_support::ScopedCall;
using test_support::ScopedFailingCall;
using test_support::ScopedFault;

class SysCallSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = (dir_.path / "file.bin").string();
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "OLD-CONTENT", 11), 11);
    fd_.reset(fd);
  }
  std::string content() const {
    std::string s(64, '\0');
    const ssize_t n = ::pread(fd_.get(), s.data(), s.size(), 0);
    s.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return s;
  }

  test_support::TempDir dir_{"vp-seam"};
  std::string file_;
  fs::Fd fd_;
};

// One platform function per kind of call that used to go around the table:
// with the very next call through the table failing, it fails with that
// error and the fault names the call.
TEST_F(SysCallSeam, EveryKindOfChangingCallMeetsAnInjectedFault) {
  struct Case {
    const char* call;
    std::function<int()> run;
  };
  const std::string mount_point = (dir_.path / "not-mounted").string();
  const std::vector<Case> cases = {
      {"fsetxattr", [&] { return fs::put_stream(fd_.get(), "user.walk", "x", 1); }},
      {"fsetxattr", [&] { return fs::rewrite_stream(fd_.get(), "user.walk", "x", 1); }},
      {"fremovexattr", [&] { return fs::remove_stream(fd_.get(), "user.walk"); }},
      {"syncfs", [&] { return fs::sync_volume(fd_.get()); }},
      {"umount2", [&] { return fs::unmount(mount_point); }},
      {"fchmod", [&] { return fs::copy_mode(fd_.get(), fd_.get()); }},
      {"ioctl", [&] {
         std::vector<fs::Extent> extents;
         return fs::stream_blocks(fd_.get(), extents);
       }},
      {"ioctl", [&] { return fs::reread_partitions(fd_.get()); }},
      {"pwrite", [&] { return fs::write_at(fd_.get(), "NEW", 3, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ScopedFault fault(1, EIO);
    EXPECT_EQ(c.run(), EIO);
    EXPECT_TRUE(sys::fault_struck());
    EXPECT_STREQ(sys::struck_call(), c.call);
  }
  EXPECT_EQ(content(), "OLD-CONTENT") << "a failed write changed the file";
}

// The overwrite loop's writes, on the I/O thread and on the caller's.
TEST_F(SysCallSeam, IoThreadWritesGoThroughTheTable) {
  const std::string block(4096, 'W');
  for (bool here : {false, true}) {
    SCOPED_TRACE(here ? "on the caller's thread" : "on the I/O thread");
    ScopedFailingCall<&sys::CallTable::pwrite> fail(1, ENOSPC);
    fs::IoThread io;
    if (here) {
      io.write_here(fd_.get(), block.data(), block.size(), 0);
    } else {
      io.start_write(fd_.get(), block.data(), block.size(), 0);
    }
    std::size_t done = 99;
    EXPECT_EQ(io.wait(done), ENOSPC);
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(fail.struck());
  }
  EXPECT_EQ(content(), "OLD-CONTENT");
}

// Mode and owner changes of single files.
TEST_F(SysCallSeam, ModeAndOwnerChangesMeetTheirFault) {
  ASSERT_EQ(::fchmod(fd_.get(), 0), 0);
  {
    fs::Fd dir(::open(dir_.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ScopedFailingCall<&sys::CallTable::fchmodat> fail(1, EROFS);
    EXPECT_EQ(fs::grant_owner_read_write(dir.get(), "file.bin"), EROFS);
    EXPECT_TRUE(fail.struck());
  }
  struct stat st {};
  ASSERT_EQ(::fstat(fd_.get(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0u) << "the mode changed although the change failed";
  if (::geteuid() == 0) {
    ScopedFailingCall<&sys::CallTable::fchown> fail(1, EPERM);
    fs::ItemInfo like;
    like.owner = 65534;
    like.mode = 0600;
    EXPECT_EQ(fs::take_rights_of(fd_.get(), like), EPERM);
    ASSERT_EQ(::fstat(fd_.get(), &st), 0);
    EXPECT_NE(st.st_uid, 65534u);
  }
}

// pwrite_full against a disk that writes a few bytes at a time, is
// interrupted now and then, and stops taking data.
TEST_F(SysCallSeam, PwriteFullWritesOnThroughShortAndInterruptedWrites) {
  static int calls = 0;
  calls = 0;
  {
    ScopedCall<&sys::CallTable::pwrite> dribble([](int fd, const void* p, size_t n, off_t o) -> ssize_t {
      if (++calls % 3 == 0) {
        errno = EINTR;
        return -1;
      }
      return ::pwrite(fd, p, n < 3 ? n : 3, o);
    });
    const std::string text = "0123456789ABCDEFG";
    std::size_t done = 0;
    EXPECT_EQ(sys::pwrite_full(fd_.get(), text.data(), text.size(), 2, &done), 0);
    EXPECT_EQ(done, text.size());
    EXPECT_EQ(content(), "OL0123456789ABCDEFG");
  }
  {
    // A write that moves nothing would loop for ever: it is a full disk.
    ScopedCall<&sys::CallTable::pwrite> full([](int, const void*, size_t, off_t) -> ssize_t { return 0; });
    std::size_t done = 7;
    EXPECT_EQ(sys::pwrite_full(fd_.get(), "abc", 3, 0, &done), ENOSPC);
    EXPECT_EQ(done, 0u);
  }
  {
    // The bytes before the failed call reached the file: `done` says how
    // many, so that the report can name the offset.
    ScopedCall<&sys::CallTable::pwrite> part([](int fd, const void* p, size_t n, off_t o) -> ssize_t {
      return ::pwrite(fd, p, n < 4 ? n : 4, o);
    });
    ScopedFailingCall<&sys::CallTable::pwrite> fail(3, EIO);
    std::size_t done = 0;
    EXPECT_EQ(sys::pwrite_full(fd_.get(), "abcdefghijkl", 12, 0, &done), EIO);
    EXPECT_EQ(done, 8u);
  }
  EXPECT_EQ(sys::calls().pwrite, sys::system_calls().pwrite) << "a guard did not put the slot back";
}

// The folder flush after the rename fails (the second fsync): a new file
// the caller is told was not made is not there; a replaced one keeps its
// new content (the old is gone) and the failure is told.
TEST_F(SysCallSeam, ANewFileWhoseFolderCannotBeFlushedIsTakenBack) {
  const std::string made = (dir_.path / "new.wjb").string();
  {
    ScopedFailingCall<&sys::CallTable::fsync> fail(2, EIO);
    EXPECT_EQ(create_file_durably(made, "JOB", 0600), EIO);
    EXPECT_TRUE(fail.struck());
  }
  EXPECT_FALSE(std::filesystem::exists(made)) << "a file reported as not made is there";
  {
    ScopedFailingCall<&sys::CallTable::fsync> fail(2, EIO);
    EXPECT_EQ(replace_file_durably(file_, "NEW", 0600), EIO);
    EXPECT_TRUE(fail.struck());
  }
  EXPECT_TRUE(std::filesystem::exists(file_));
  fs::Fd again(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
  char buf[16] = {};
  EXPECT_EQ(::read(again.get(), buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "NEW");
  for (const auto& e : std::filesystem::directory_iterator(dir_.path))
    EXPECT_EQ(e.path().filename().string().find(std::string(durable_temp_marker)), std::string::npos) << e.path();
}

// The guard counts only its own kind and puts the table back however the
// scope ends.
TEST_F(SysCallSeam, FailingCallCountsItsKindAndRestoresTheTable) {
  for (auto mode : {sys::FaultMode::kOnce, sys::FaultMode::kPersistent}) {
    {
      ScopedFailingCall<&sys::CallTable::fsync> fail(2, EIO, mode);
      EXPECT_EQ(fs::write_at(fd_.get(), "N", 1, 0), 0);  // another kind: not counted
      EXPECT_EQ(fs::flush_to_device(fd_.get()), 0);
      EXPECT_FALSE(fail.struck());
      EXPECT_EQ(fs::flush_to_device(fd_.get()), EIO);
      EXPECT_EQ(fs::flush_to_device(fd_.get()), mode == sys::FaultMode::kOnce ? 0 : EIO);
      EXPECT_EQ(fail.calls_seen(), 3u);
    }
    EXPECT_EQ(sys::calls().fsync, sys::system_calls().fsync);
    EXPECT_EQ(sys::calls().pwrite, sys::system_calls().pwrite);
  }
}

}  // namespace
}  // namespace vp
