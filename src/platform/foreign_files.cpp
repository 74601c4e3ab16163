// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/foreign_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/sys_calls.h"

namespace vp::fs {

int create_new_file_at(int dir, const std::string& name, unsigned mode, Fd& out) {
  // O_EXCL with O_NOFOLLOW makes any existing entry fail with EEXIST, even a dangling link, so
  // nothing is ever created or opened through a link.
  const int fd = sys::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             static_cast<mode_t>(mode));
  if (fd < 0) return errno;
  out.reset(fd);
  return 0;
}

int take_rights_of(int fd, const ItemInfo& like) {
  if (::geteuid() == 0 && sys::fchown(fd, like.owner, static_cast<gid_t>(-1)) != 0) return errno;
  // The 07777 mask keeps the permission and set-id bits of `like` and drops its file-type bits.
  return sys::fchmod(fd, static_cast<mode_t>(like.mode & 07777)) == 0 ? 0 : errno;
}

int flush_folder(int dir) { return sys::fsync(dir) == 0 ? 0 : errno; }

int read_link_at(int dir, const std::string& name, std::string& out) {
  out.clear();
  std::vector<char> buf(4096);
  const ssize_t n = ::readlinkat(dir, name.c_str(), buf.data(), buf.size());
  if (n < 0) return errno;
  // readlinkat writes no terminating zero, so only the n bytes it reports are taken.
  out.assign(buf.data(), static_cast<size_t>(n));
  return 0;
}

int lock_held_elsewhere(int dir, const std::string& name, bool& held) {
  held = false;
  const int fd = sys::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // ENOENT counts as success with held still false.
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  Fd owned(fd);
  // A process-associated lock test: a lock this very process holds would
  // not show, and it holds none on other programs' profiles.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &fl) != 0) return errno;
  // F_GETLK sets l_type to F_UNLCK when the write lock asked for could be placed, and to the
  // blocking lock's type otherwise.
  held = fl.l_type != F_UNLCK;
  return 0;
}

}  // namespace vp::fs

namespace vp {

bool process_running(long pid) {
  if (pid <= 0) return false;
  // Signal 0 only tests delivery: EPERM means the process exists but belongs to another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string machine_name() {
  char buf[256] = {};
  // One byte is kept back, so the zeroed buffer stays terminated even if the name is cut.
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string current_user_name() {
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, hence both checks.
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) return {};
  return found->pw_name ? std::string(found->pw_name) : std::string();
}

}  // namespace vp
