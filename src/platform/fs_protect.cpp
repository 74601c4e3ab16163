// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs_protect.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sys_calls.h"

namespace vp::fs {

ProtectionFlags protection_of_fd(int fd) {
  ProtectionFlags out;
  unsigned flags = 0;
  if (sys::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return out;
  out.immutable = (flags & FS_IMMUTABLE_FL) != 0;
  out.append_only = (flags & FS_APPEND_FL) != 0;
  return out;
}

ProtectionFlags protection_of(int dir, const std::string& name) {
  // O_PATH descriptors refuse the ioctl; a read-only open that neither
  // follows a link nor waits on a FIFO changes nothing about the file.
  int fd = sys::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  ProtectionFlags out = protection_of_fd(fd);
  ::close(fd);
  return out;
}

bool open_for_writing_elsewhere(int fd) {
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN;
}

}  // namespace vp::fs
