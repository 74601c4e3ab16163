// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs_mode.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs_handle.h"
#include "platform/sys_calls.h"

namespace vp::fs {

int copy_mode(int from, int to) {
  struct stat st {};
  if (::fstat(from, &st) != 0) return errno;
  if (sys::fchmod(to, st.st_mode & 0777) != 0) return errno;
  return 0;
}

int grant_owner_read_write(int dir, const std::string& name) {
  // A path-only descriptor: reachable even with no access bits at all, and
  // never the target of a link.
  Fd fd(sys::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (st.st_uid != ::geteuid()) return EPERM;
  if ((st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR)) return 0;
  const mode_t wanted = (st.st_mode & 07777) | S_IRUSR | S_IWUSR;
  if (sys::fchmodat(AT_FDCWD, descriptor_path(fd.get()).c_str(), wanted, 0) != 0) return errno;
  return 0;
}

}  // namespace vp::fs
