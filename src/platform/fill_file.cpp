// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fill_file.h"
#include "platform/sys_calls.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vp::fs {

int create_fill_file(int dir, const std::string& name, Fd& out) {
  // O_CREAT with O_EXCL fails with EEXIST on any existing name, a link included, so nothing is
  // ever opened through it; 0600 is further cut by the umask.
  int fd = sys::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  out.reset(fd);
  return 0;
}

int create_fill_folder(int dir, const std::string& name) {
  // mkdirat never reuses an existing name, so a taken one gives EEXIST.
  return sys::mkdirat(dir, name.c_str(), 0700) == 0 ? 0 : errno;
}

int no_compression(int fd) {
  int flags = 0;
  // Where the flags cannot be read, success is reported.
  if (sys::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return 0;  // no flags here: nothing compresses
  // Sets the no-compression bit and clears the compression bit; when both already stand as wanted,
  // nothing is written.
  int wanted = (flags | FS_NOCOMP_FL) & ~FS_COMPR_FL;
  if (wanted == flags) return 0;
  if (sys::ioctl(fd, FS_IOC_SETFLAGS, &wanted) != 0) {
    // File systems that do not know the flag refuse it; they do not compress.
    if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL) return 0;
    return errno;
  }
  return 0;
}

int allocate(int fd, uint64_t offset, uint64_t length) {
  // Mode 0 also grows the file's size when the range passes its end.
  if (sys::fallocate(fd, 0, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0) return 0;
  return errno;
}

int write_some(int fd, const void* data, size_t n, uint64_t offset, size_t& written) {
  return sys::pwrite_full(fd, data, n, static_cast<off_t>(offset), &written);
}

int flush_data(int fd) { return sys::fdatasync(fd) == 0 ? 0 : errno; }

int open_for_slack(int dir, const std::string& name, Fd& out) {
  return open_regular(dir, name, O_RDWR, out, true);
}

int read_times(int fd, FileTimes& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  // The nanosecond parts are kept so that restore_times puts back the exact stamps.
  out.access_sec = st.st_atim.tv_sec;
  out.access_nsec = st.st_atim.tv_nsec;
  out.modify_sec = st.st_mtim.tv_sec;
  out.modify_nsec = st.st_mtim.tv_nsec;
  return 0;
}

int restore_times(int fd, const FileTimes& t) {
  // futimens takes the access time first and the modification time second.
  struct timespec ts[2];
  ts[0].tv_sec = static_cast<time_t>(t.access_sec);
  ts[0].tv_nsec = static_cast<long>(t.access_nsec);
  ts[1].tv_sec = static_cast<time_t>(t.modify_sec);
  ts[1].tv_nsec = static_cast<long>(t.modify_nsec);
  return sys::futimens(fd, ts) == 0 ? 0 : errno;
}

int WriteLease::take(int fd) {
  // An earlier lease is given back first, so one object holds at most one.
  release();
  // A broken lease is announced with SIGIO, which ends a process that left
  // it at its default. The announcement is not needed: the lease is held
  // for milliseconds and given back unasked.
  struct sigaction old {};
  // Only a default handler is replaced; a handler the program installed itself is left in place.
  if (::sigaction(SIGIO, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGIO, SIG_IGN);
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
    int e = errno;
    // EAGAIN and EBUSY both mean another descriptor is open, and are reported as EBUSY alone.
    return e == EAGAIN || e == EBUSY ? EBUSY : e;
  }
  // The descriptor is kept only on success, so held() is true only while a lease was granted.
  fd_ = fd;
  return 0;
}

void WriteLease::release() {
  if (fd_ < 0) return;
  ::fcntl(fd_, F_SETLEASE, F_UNLCK);
  // The descriptor is forgotten whether or not the unlock succeeded, so a second release does
  // nothing.
  fd_ = -1;
}

bool has_system_flags(int fd) {
  int flags = 0;
  // Flags that cannot be read count as no marks.
  if (sys::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
  return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

}  // namespace vp::fs

namespace vp::fs {
uint64_t io_block_size(int fd) {
  struct stat st {};
  // A failed fstat or a non-positive size both give 0.
  if (::fstat(fd, &st) != 0 || st.st_blksize <= 0) return 0;
  return static_cast<uint64_t>(st.st_blksize);
}
}  // namespace vp::fs
