// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/entropy.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "platform/sys_calls.h"
#include "platform/write_place.h"

namespace vp {
namespace {

int write_all(int fd, std::string_view bytes) { return sys::write_full(fd, bytes.data(), bytes.size()); }

// A name beside the target that nobody else uses; taken with O_EXCL, so a
// name that exists (or a planted link) is never written through.
int create_temporary(int dir, const std::string& last, mode_t mode, std::string& name, fs::Fd& out) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint32_t draw = 0;
    os_entropy(&draw, sizeof draw);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", draw);
    name = "." + last + std::string(durable_temp_marker) + suffix;
    const int fd = sys::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      out.reset(fd);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

namespace {

int write_durably_in(int dir, const std::string& last, std::string_view bytes, unsigned new_mode, bool may_replace) {
  if (last.empty() || last.find('/') != std::string::npos || !paths::is_passable(last)) return EINVAL;
  if (last == "." || last == "..") return EISDIR;
  mode_t mode = static_cast<mode_t>(new_mode & 07777);
  struct stat st {};
  if (::fstatat(dir, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!may_replace) return EEXIST;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return errno;
  }
  std::string tmp;
  fs::Fd file;
  if (int e = create_temporary(dir, last, mode, tmp, file)) return e;
  int e = write_all(file.get(), bytes);
  // The mode given at creation was cut by the umask; the target's own
  // bits are what a reader expects to find after the rename.
  if (e == 0 && sys::fchmod(file.get(), mode) != 0) e = errno;
  if (e == 0 && sys::fsync(file.get()) != 0) e = errno;
  if (int c = file.close_checked(); e == 0) e = c;
  if (e == 0) {
    const int r = may_replace ? sys::renameat(dir, tmp.c_str(), dir, last.c_str())
                              : sys::renameat2(dir, tmp.c_str(), dir, last.c_str(), RENAME_NOREPLACE);
    if (r != 0) e = errno;
  }
  if (e != 0) {
    sys::unlinkat(dir, tmp.c_str(), 0);
    return e;
  }
  // The rename is in the folder's data: until that is flushed a crash may
  // bring back the old name. A replaced file's new content is in place
  // either way (the old one is gone), so the failure is told, not undone; a
  // new file nobody knows of yet is taken back, so that what the caller
  // hears ("not made") is what a later reader finds.
  if (sys::fsync(dir) != 0) {
    const int e = errno;
    if (!may_replace) sys::unlinkat(dir, last.c_str(), 0);
    return e;
  }
  return 0;
}

int write_durably(const std::string& path, std::string_view bytes, unsigned new_mode, bool may_replace) {
  if (!paths::is_passable(path)) return EINVAL;
  fs::Fd dir;
  std::string last;
  // The folder is reached as every write path is: a link of another
  // account on the way is not followed (a bare name is in the current folder).
  if (int e = fs::open_write_parent(path, dir, last)) return e;
  return write_durably_in(dir.get(), last, bytes, new_mode, may_replace);
}

}  // namespace

int replace_file_durably(const std::string& path, std::string_view bytes, unsigned new_mode) {
  return write_durably(path, bytes, new_mode, true);
}

int create_file_durably(const std::string& path, std::string_view bytes, unsigned mode) {
  return write_durably(path, bytes, mode, false);
}

int replace_file_durably_in(int dir, const std::string& name, std::string_view bytes, unsigned new_mode) {
  return write_durably_in(dir, name, bytes, new_mode, true);
}

}  // namespace vp
