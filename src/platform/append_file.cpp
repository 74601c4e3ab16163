// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/append_file.h"
#include "platform/sys_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs_handle.h"
#include "platform/paths.h"

namespace vp {

// Recurses upward first, so each parent exists before its child is made. For "/a/b/c" with only
// "/a" present, it makes "/a/b" and then "/a/b/c". It returns an error number instead of leaving
// it in errno.
int make_folders(const std::string& folder, unsigned mode) {
  if (folder.empty()) return 0;
  struct stat st {};
  // An existing path ends the climb: a folder counts as success, anything else is ENOTDIR.
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  std::string up = paths::parent(folder);
  // The climb stops where the parent is empty or equals the path itself, so the recursion cannot
  // loop at the top.
  if (!up.empty() && up != folder) {
    if (int e = make_folders(up, mode)) return e;
  }
  // EEXIST counts as success because another process may have made the folder after the stat
  // above.
  if (sys::mkdirat(AT_FDCWD, folder.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return errno;
  return 0;
}

int change_mode(const std::string& path, unsigned mode) {
  if (!paths::is_passable(path)) return EINVAL;
  return sys::fchmodat(AT_FDCWD, path.c_str(), static_cast<mode_t>(mode), 0) == 0 ? 0 : errno;
}

namespace {

int write_all(int fd, std::string_view bytes) { return sys::write_full(fd, bytes.data(), bytes.size()); }

constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

int append_to_file(const std::string& path, std::string_view bytes) {
  if (path.empty()) return ENOENT;
  // The system would take the path up to a zero byte: another file.
  if (!paths::is_passable(path)) return EINVAL;
  int fd = -1;
  // Two rounds: another writer may create the file between our failed open
  // and our exclusive create.
  for (int round = 0; round < 2 && fd < 0; ++round) {
    // O_NOFOLLOW makes a link in the last component fail the open, and O_NONBLOCK keeps the open
    // of a FIFO from waiting for a reader.
    fd = sys::open(path.c_str(), kAppendFlags);
    if (fd >= 0) break;
    if (errno != ENOENT) return errno;
    if (int e = make_folders(paths::parent(path))) return e;
    // O_EXCL fails rather than reuse a file that appeared in the meantime; EEXIST then sends the
    // loop back to a plain open.
    fd = sys::open(path.c_str(), kAppendFlags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  // Both rounds found the file gone at the open and present at the create, so EEXIST is reported.
  if (fd < 0) return EEXIST;
  fs::Fd file(fd);
  struct stat st {};
  // The type is checked on the open descriptor, not on the path, so the object written to is the
  // one checked.
  if (::fstat(file.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (int e = write_all(file.get(), bytes)) return e;
  // The close result is returned, so an error reported only at close still reaches the caller.
  return file.close_checked();
}

int remove_regular_file(const std::string& path) {
  if (!paths::is_passable(path)) return EINVAL;
  struct stat st {};
  // lstat judges a link as itself, so the link is removed rather than its target; nothing there
  // counts as done.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return EINVAL;
  // ENOENT here means the file went away between the lstat and the unlink, which leaves the wanted
  // result.
  if (sys::unlinkat(AT_FDCWD, path.c_str(), 0) != 0) return errno == ENOENT ? 0 : errno;
  return 0;
}

bool path_exists(const std::string& path) {
  if (!paths::is_passable(path)) return false;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string system_message(int error) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = ::strerror_r(error, buf, sizeof buf);
  return text ? std::string(text) : std::string();
}

}  // namespace vp
