// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raw_read.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sys_calls.h"

namespace vp::fs {

namespace {

// Memory from posix_memalign must be released with free, not delete.
struct FreeAligned {
  void operator()(char* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<char, FreeAligned>;

AlignedBuffer aligned_buffer(std::size_t size) {
  void* p = nullptr;
  // posix_memalign returns an error number and leaves errno alone. A null buffer is what scan
  // turns into ENOMEM.
  if (::posix_memalign(&p, RawReader::kAlign, size) != 0) return nullptr;
  return AlignedBuffer(static_cast<char*>(p));
}

}  // namespace

RawReader::~RawReader() {
  if (fd_ >= 0) ::close(fd_);
}

int RawReader::open(const std::string& path) {
  // Opening again closes the previous descriptor. The path is kept so that reopen_cached can open
  // the same file.
  if (fd_ >= 0) ::close(fd_);
  path_ = path;
  direct_ = true;
  fd_ = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
  if (fd_ < 0 && errno == EINVAL) {
    // tmpfs and some FUSE file systems refuse O_DIRECT at open.
    direct_ = false;
    fd_ = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) return errno;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return EISDIR;
  }
  // Block devices are measured with BLKGETSIZE64 and regular files by st_size; anything else (a
  // character device, a pipe) stays at 0.
  size_ = 0;
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    if (sys::ioctl(fd_, BLKGETSIZE64, &bytes) == 0) size_ = bytes;
  } else if (S_ISREG(st.st_mode)) {
    size_ = static_cast<uint64_t>(st.st_size);
  }
  // Without O_DIRECT, pages of this file already in the cache are dropped first and the kernel is
  // told that reads go forward.
  if (!direct_) {
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  return 0;
}

int RawReader::reopen_cached() {
  // The new descriptor is opened before the old one is closed, so a failed reopen leaves the
  // current one usable.
  int fd = sys::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd_);
  fd_ = fd;
  direct_ = false;
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return 0;
}

int RawReader::read_block(uint64_t offset, char* buf, std::size_t want, std::size_t& got) {
  got = 0;
  while (got < want) {
    // pread at offset + got resumes a partial read where it stopped, without depending on a file
    // position.
    ssize_t n = ::pread(fd_, buf + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      // O_DIRECT accepted at open but refused here (alignment the device
      // wants larger, or a file system without direct reads).
      if (errno == EINVAL && direct_) {
        if (int e = reopen_cached()) return e;
        // The same offset is retried through the cached descriptor.
        continue;
      }
      return errno;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    // A direct read that ends short of an aligned length is the end of the
    // file: the next one would be misaligned.
    if (direct_ && got % kAlign != 0) break;
  }
  // Dropping the pages just read keeps a long scan from filling the page cache with the device's
  // contents.
  if (!direct_ && got > 0)
    ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(got), POSIX_FADV_DONTNEED);
  return 0;
}

int RawReader::scan(const BlockFn& on_block, std::size_t block, uint64_t* failed_at) {
  if (fd_ < 0) return EBADF;
  // Rounded up to whole 4096-byte units: 5000 becomes 8192. A block of 0 stays 0 and is then
  // raised to 4096.
  block = (block + kAlign - 1) / kAlign * kAlign;
  if (block == 0) block = kAlign;
  // Two buffers: the reader fills one while the caller looks at the other.
  constexpr int kBuffers = 2;
  struct Slot {
    AlignedBuffer data;
    uint64_t offset = 0;
    std::size_t length = 0;
    int error = 0;
    bool full = false;
    bool last = false;
  };
  Slot slots[kBuffers];
  for (Slot& s : slots) {
    s.data = aligned_buffer(block);
    if (!s.data) return ENOMEM;
  }
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;

  // The reader alternates between the slots. It waits until the caller has emptied the next slot,
  // or until stop is set, which ends it.
  std::thread reader([&] {
    uint64_t offset = 0;
    for (int i = 0;; i = (i + 1) % kBuffers) {
      Slot& s = slots[i];
      {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return !s.full || stop; });
        if (stop) return;
      }
      std::size_t got = 0;
      int err = read_block(offset, s.data.get(), block, got);
      {
        std::lock_guard lock(mu);
        s.offset = offset;
        s.length = got;
        s.error = err;
        // An error or a short block marks the slot last; after filling it, the reader returns.
        s.last = err != 0 || got < block;
        s.full = true;
      }
      cv.notify_all();
      // A 10 MiB file read in 8 MiB blocks gives slot 0 8 MiB and slot 1 2 MiB, marked last. A 16
      // MiB file needs a third read of 0 bytes to find its end.
      if (err != 0 || got < block) return;
      offset += got;
    }
  });

  int result = 0;
  for (int i = 0;; i = (i + 1) % kBuffers) {
    Slot& s = slots[i];
    {
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return s.full; });
    }
    // The offset reported is the start of the block whose read failed.
    if (s.error != 0) {
      result = s.error;
      if (failed_at) *failed_at = s.offset;
      break;
    }
    // The empty last block of a file whose size is a whole number of blocks is never handed to the
    // caller.
    bool go_on = s.length == 0 || on_block(s.offset, s.data.get(), s.length);
    const bool last = s.last;
    {
      std::lock_guard lock(mu);
      s.full = false;
      // Clearing full and setting stop under the same lock wakes the reader, which then quits
      // instead of reading further.
      if (!go_on) stop = true;
    }
    cv.notify_all();
    if (last || !go_on) break;
  }
  {
    // stop is set on every way out, the error path included, so a reader still waiting for a slot
    // returns and join does not hang.
    std::lock_guard lock(mu);
    stop = true;
  }
  cv.notify_all();
  reader.join();
  return result;
}

}  // namespace vp::fs
