// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sqlite_hold.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs_protect.h"
#include "platform/sys_calls.h"

namespace vp::sql {
namespace {

// SQLite's lock bytes in the database file (os_unix.c): the pending byte,
// the reserved byte and the 510 bytes of the shared range after them.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockBytes = 2 + 510;
// In the shared-memory file of a WAL database: the eight lock slots from
// byte 120, then the byte every open connection holds a read lock on.
constexpr off_t kShmLocks = 120;
constexpr off_t kShmLockBytes = 8 + 1;

struct flock region(short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return fl;
}

// Whether anyone but this open file holds any lock in the region. An open
// file description lock asks, so that a connection of this very process
// counts too.
bool locked_by_others(int fd, off_t start, off_t length) {
  struct flock fl = region(F_WRLCK, start, length);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

int open_beside(int dir, const std::string& name, fs::Fd& out) {
  const int fd = sys::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  out.reset(fd);
  return 0;
}

// A journal or log beside the store: one with content is work under way or
// broken off (a hot journal), which the next connection would play back.
bool unfinished_beside(int dir, const std::string& name) {
  for (const char* suffix : {"-wal", "-journal"}) {
    struct stat st {};
    if (::fstatat(dir, (name + suffix).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_size > 0) return true;
  }
  return false;
}

bool wal_connections(int dir, const std::string& name) {
  fs::Fd shm;
  if (open_beside(dir, name + "-shm", shm) != 0) return false;
  struct stat st {};
  if (::fstat(shm.get(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  return locked_by_others(shm.get(), kShmLocks, kShmLockBytes);
}

}  // namespace

bool StoreHold::held_elsewhere() const {
  const int fd = file_.get();
  if (fd < 0) return true;
  return locked_by_others(fd, kPendingByte, kLockBytes) || wal_connections(dir_.get(), name_) ||
         unfinished_beside(dir_.get(), name_) || fs::open_for_writing_elsewhere(fd);
}

int StoreHold::take(int dir, const std::string& name, bool& held) {
  release();
  held = false;
  if (int e = fs::duplicate(dir, dir_)) return e;
  name_ = name;
  if (int e = fs::open_for_reading(dir, name, file_)) {
    release();
    return e;
  }
  struct flock fl = region(F_RDLCK, kPendingByte, kLockBytes);
  if (::fcntl(file_.get(), F_OFD_SETLK, &fl) != 0) {
    const int e = errno;
    release();
    if (e != EAGAIN && e != EACCES) return e;
    held = true;
    return 0;
  }
  if (held_elsewhere()) {
    held = true;
    release();
  }
  return 0;
}

void StoreHold::release() {
  // Closing the descriptor gives the lock back.
  file_.reset();
  dir_.reset();
  name_.clear();
}

}  // namespace vp::sql
