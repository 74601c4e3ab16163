// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs_rename_file.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/fs_handle.h"
#include "platform/sys_calls.h"

namespace vp::fs {

// Tries the no-replace rename first and uses the placeholder route only on ENOTSUP; every other
// result, 0 included, is returned as it is.
int rename_file_no_replace(int dir, const std::string& from, const std::string& to) {
  int err = rename_no_replace(dir, from, to);
  if (err != ENOTSUP) return err;
  // The placeholder is made exclusively and never through a link, so a name that is already taken
  // gives EEXIST before anything is moved.
  const int fd = sys::openat(dir, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  sys::close(fd);
  if (sys::renameat(dir, from.c_str(), dir, to.c_str()) == 0) return 0;
  err = errno;
  // The rename failed, so the empty placeholder is removed to free the name again; a failure of
  // this removal is not reported.
  sys::unlinkat(dir, to.c_str(), 0);
  return err;
}

}  // namespace vp::fs
