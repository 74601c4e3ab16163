// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/append_file.h"
#include "platform/durable_file.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"

namespace vp {

int check_output_file(const std::string& path) {
  if (path.empty()) return ENOENT;
  if (!paths::is_passable(path)) return EINVAL;
  const std::string named = path.find('/') == std::string::npos ? "./" + path : path;
  fs::Fd dir;
  std::string last;
  if (int e = fs::open_parent(named, dir, last)) {
    // A folder still missing is made by the appending writer; the name in
    // it is then new.
    return e == ENOENT ? 0 : e;
  }
  if (last == "." || last == "..") return EISDIR;
  struct stat st {};
  if (::fstatat(dir.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  // In a folder others may write to (a sticky /tmp), a file this account
  // does not own, or one that is also another name of some file, was put
  // there by someone else: what we write would be theirs to read or would
  // land in a file we never named.
  struct stat folder {};
  if (::fstat(dir.get(), &folder) != 0) return errno;
  const bool shared = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (shared && (st.st_uid != ::geteuid() || st.st_nlink > 1)) return EPERM;
  return 0;
}

int write_output_file(const std::string& path, std::string_view bytes, unsigned new_mode) {
  if (int e = check_output_file(path)) return e;
  // The durable writer renames a new file over the name: whatever might be
  // swapped in after the check is replaced, never written through.
  return replace_file_durably(path, bytes, new_mode);
}

int append_output_file(const std::string& path, std::string_view bytes) {
  if (int e = check_output_file(path)) return e;
  // Opened without following a link, without blocking on a FIFO, and
  // written only when it is a regular file.
  return append_to_file(path, bytes);
}

}  // namespace vp
