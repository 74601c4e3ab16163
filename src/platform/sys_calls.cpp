// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sys_calls.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

namespace vp::sys {
namespace {

int real_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int real_openat(int dir, const char* path, int flags, mode_t mode) { return ::openat(dir, path, flags, mode); }
int real_renameat2(int fd, const char* from, int td, const char* to, unsigned flags) {
  return ::renameat2(fd, from, td, to, flags);
}
int real_ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }

const CallTable kSystem = {
    real_open, real_openat, ::close,     ::read,     ::pread,     ::write,        ::pwrite,
    ::fsync,   ::fdatasync, ::ftruncate, ::fallocate, ::fchmod,   ::futimens,     ::renameat,
    real_renameat2, ::linkat, ::unlinkat, ::mkdirat, ::fchmodat, ::fchown, ::syncfs, ::fsetxattr,
    ::fremovexattr, real_ioctl, ::umount2,
};

CallTable g_table = kSystem;

// The fault in force. `armed` is checked first so that a run without a
// fault pays one relaxed load per call.
struct Fault {
  std::atomic<bool> armed{false};
  std::atomic<uint64_t> counted{0};
  std::atomic<uint64_t> at{0};
  std::atomic<int> error{0};
  std::atomic<bool> persistent{false};
  std::atomic<bool> struck{false};
  std::atomic<const char*> call{nullptr};
};
Fault g_fault;

// What a call works on: its descriptor, or a path (relative to `fd` when
// that is a folder descriptor).
struct Where {
  int fd = -1;
  const char* path = nullptr;
};

// The file the struck call worked on, resolved when it strikes (the
// descriptor may be gone by the time a test asks).
char g_struck_path[4096];

void note_struck_path([[maybe_unused]] Where w) {
  g_struck_path[0] = '\0';
#ifdef VP_FAULTS
  std::string out;
  if (w.path != nullptr && w.path[0] == '/') {
    out = w.path;
  } else {
    char buf[4096];
    const std::string link = w.fd == AT_FDCWD ? std::string("/proc/self/cwd") : "/proc/self/fd/" + std::to_string(w.fd);
    const ssize_t n = w.fd == -1 ? -1 : ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n > 0) out.assign(buf, static_cast<size_t>(n));
    if (w.path != nullptr) out += "/" + std::string(w.path);
  }
  std::snprintf(g_struck_path, sizeof g_struck_path, "%s", out.c_str());
#endif
}

// 0, or the error the call named `name` is to fail with.
int injected([[maybe_unused]] const char* name, [[maybe_unused]] Where where = {}) {
#ifdef VP_FAULTS
  if (!g_fault.armed.load(std::memory_order_relaxed)) return 0;
  const uint64_t n = g_fault.counted.fetch_add(1) + 1;
  const uint64_t at = g_fault.at.load();
  if (n < at) return 0;
  if (n > at && !g_fault.persistent.load()) return 0;
  if (!g_fault.struck.exchange(true)) {
    g_fault.call.store(name);
    note_struck_path(where);
  }
  return g_fault.error.load();
#else
  return 0;
#endif
}

// The wrapper shape: an injected fault answers -1 with errno set, without
// reaching the system.
#define VP_SEAM(name, where, ...)        \
  if (int e_ = injected(#name, where)) { \
    errno = e_;                          \
    return -1;                           \
  }                                      \
  return g_table.name(__VA_ARGS__)

}  // namespace

CallTable& calls() { return g_table; }
const CallTable& system_calls() { return kSystem; }

void fail_call(uint64_t n, int error, FaultMode mode) {
  g_fault.armed.store(false);
  g_fault.counted.store(0);
  g_fault.at.store(n == 0 ? 1 : n);
  g_fault.error.store(error);
  g_fault.persistent.store(mode == FaultMode::kPersistent);
  g_fault.struck.store(false);
  g_fault.call.store(nullptr);
  g_struck_path[0] = '\0';
  g_fault.armed.store(true);
}

void clear_fault() {
  g_fault.armed.store(false);
  g_fault.counted.store(0);
  g_fault.struck.store(false);
  g_fault.call.store(nullptr);
}

bool fault_struck() { return g_fault.struck.load(); }
const char* struck_path() { return g_struck_path; }
const char* struck_call() {
  const char* c = g_fault.call.load();
  return c ? c : "";
}
uint64_t calls_counted() { return g_fault.counted.load(); }

int open(const char* path, int flags, mode_t mode) { VP_SEAM(open, (Where{AT_FDCWD, path}), path, flags, mode); }
int openat(int dir, const char* path, int flags, mode_t mode) { VP_SEAM(openat, (Where{dir, path}), dir, path, flags, mode); }
ssize_t read(int fd, void* buf, size_t n) { VP_SEAM(read, Where{fd}, fd, buf, n); }
ssize_t pread(int fd, void* buf, size_t n, off_t offset) { VP_SEAM(pread, Where{fd}, fd, buf, n, offset); }
ssize_t write(int fd, const void* buf, size_t n) { VP_SEAM(write, Where{fd}, fd, buf, n); }
ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) { VP_SEAM(pwrite, Where{fd}, fd, buf, n, offset); }
int fsync(int fd) { VP_SEAM(fsync, Where{fd}, fd); }
int fdatasync(int fd) { VP_SEAM(fdatasync, Where{fd}, fd); }
int ftruncate(int fd, off_t size) { VP_SEAM(ftruncate, Where{fd}, fd, size); }
int fallocate(int fd, int mode, off_t offset, off_t length) { VP_SEAM(fallocate, Where{fd}, fd, mode, offset, length); }
int fchmod(int fd, mode_t mode) { VP_SEAM(fchmod, Where{fd}, fd, mode); }
int futimens(int fd, const struct timespec* times) { VP_SEAM(futimens, Where{fd}, fd, times); }
int renameat(int fd, const char* from, int td, const char* to) { VP_SEAM(renameat, (Where{fd, from}), fd, from, td, to); }
int renameat2(int fd, const char* from, int td, const char* to, unsigned flags) {
  VP_SEAM(renameat2, (Where{fd, from}), fd, from, td, to, flags);
}
int linkat(int fd, const char* from, int td, const char* to, int flags) { VP_SEAM(linkat, (Where{fd, from}), fd, from, td, to, flags); }
int unlinkat(int dir, const char* path, int flags) { VP_SEAM(unlinkat, (Where{dir, path}), dir, path, flags); }
int mkdirat(int dir, const char* path, mode_t mode) { VP_SEAM(mkdirat, (Where{dir, path}), dir, path, mode); }
int fchmodat(int dir, const char* path, mode_t mode, int flags) {
  VP_SEAM(fchmodat, (Where{dir, path}), dir, path, mode, flags);
}
int fchown(int fd, uid_t owner, gid_t group) { VP_SEAM(fchown, Where{fd}, fd, owner, group); }
int syncfs(int fd) { VP_SEAM(syncfs, Where{fd}, fd); }
int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  VP_SEAM(fsetxattr, Where{fd}, fd, name, value, size, flags);
}
int fremovexattr(int fd, const char* name) { VP_SEAM(fremovexattr, Where{fd}, fd, name); }
int ioctl(int fd, unsigned long request, void* arg) { VP_SEAM(ioctl, Where{fd}, fd, request, arg); }
int umount2(const char* target, int flags) { VP_SEAM(umount2, (Where{AT_FDCWD, target}), target, flags); }

int close(int fd) {
  // The descriptor is given back whatever the answer: a failed close that
  // left it open would leak it in every retry.
  const int r = g_table.close(fd);
  if (int e = injected("close")) {
    errno = e;
    return -1;
  }
  return r;
}

#undef VP_SEAM

namespace {

// Writes on through short and interrupted writes; a write that moves
// nothing means the device is full. `step(p, len, at)` is one write of `len`
// bytes from `p`, `at` bytes into the buffer.
template <typename Step>
int write_whole(const void* data, size_t n, size_t* done, Step step) {
  auto p = static_cast<const char*>(data);
  size_t moved = 0;
  int err = 0;
  while (moved < n) {
    const ssize_t w = step(p + moved, n - moved, moved);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (w == 0) {
      err = ENOSPC;
      break;
    }
    moved += static_cast<size_t>(w);
  }
  if (done != nullptr) *done = moved;
  return err;
}

}  // namespace

int pwrite_full(int fd, const void* data, size_t n, off_t offset, size_t* done) {
  return write_whole(data, n, done, [&](const char* p, size_t len, size_t at) {
    return sys::pwrite(fd, p, len, offset + static_cast<off_t>(at));
  });
}

int write_full(int fd, const void* data, size_t n, size_t* done) {
  return write_whole(data, n, done, [&](const char* p, size_t len, size_t) { return sys::write(fd, p, len); });
}

namespace {

// SQLite's own file layer has a table of its system calls as well; the
// store's reads, writes, truncations, mode and owner changes and removals
// are pointed at ours. (SQLite flushes with calls it does not let anyone
// replace, and its fallocate answers in another convention: both stay its
// own.)
int store_open(const char* path, int flags, int mode) { return sys::open(path, flags, static_cast<mode_t>(mode)); }
int store_close(int fd) { return sys::close(fd); }
ssize_t store_read(int fd, void* b, size_t n) { return sys::read(fd, b, n); }
ssize_t store_pread(int fd, void* b, size_t n, off_t o) { return sys::pread(fd, b, n, o); }
ssize_t store_write(int fd, const void* b, size_t n) { return sys::write(fd, b, n); }
ssize_t store_pwrite(int fd, const void* b, size_t n, off_t o) { return sys::pwrite(fd, b, n, o); }
int store_ftruncate(int fd, off_t n) { return sys::ftruncate(fd, n); }
int store_unlink(const char* path) { return sys::unlinkat(AT_FDCWD, path, 0); }
int store_fchmod(int fd, mode_t mode) { return sys::fchmod(fd, mode); }
int store_fchown(int fd, uid_t owner, gid_t group) { return sys::fchown(fd, owner, group); }
int store_mkdir(const char* path, mode_t mode) { return sys::mkdirat(AT_FDCWD, path, mode); }
int store_rmdir(const char* path) { return sys::unlinkat(AT_FDCWD, path, AT_REMOVEDIR); }

}  // namespace

void route_store_calls() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs == nullptr || vfs->iVersion < 3 || vfs->xSetSystemCall == nullptr) return;
    auto set = [vfs](const char* name, auto fn) {
      vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(fn));
    };
    set("open", store_open);
    set("close", store_close);
    set("read", store_read);
    set("pread", store_pread);
    set("pread64", store_pread);
    set("write", store_write);
    set("pwrite", store_pwrite);
    set("pwrite64", store_pwrite);
    set("ftruncate", store_ftruncate);
    set("unlink", store_unlink);
    set("fchmod", store_fchmod);
    set("fchown", store_fchown);
    set("mkdir", store_mkdir);
    set("rmdir", store_rmdir);
  });
}

}  // namespace vp::sys
