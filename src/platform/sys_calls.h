// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every system call of the platform that changes or persists data or a
// file's state goes through one table: opens, writes (the overwrite passes'
// own, on the I/O thread too), flushes and syncfs, truncation and
// allocation, renames, removals, new folders, mode and owner changes, times,
// named-stream (xattr) writes and removals, ioctl requests and unmounts;
// reads go through it as well. The Linux backend fills it with the real
// calls; a test can put its own function in a slot, or have the Nth next
// call through the table fail with a chosen error, once or from then on.
// That is how every write, flush, rename and removal of a run is made to
// fail in turn, instead of only the few a full volume or a read-only mount
// can reach. scripts/check-layers.sh refuses a raw call of these kinds
// anywhere in the platform but sys_calls.cpp.
//
// The wrappers behave like the calls they stand for: -1 and errno set on
// failure. Above the platform layer nothing calls them directly; the
// platform's own functions (fs_handle.h, fill_file.h, append_file.h,
// durable_file.h, io_thread.h, block_device.h, fs_streams.h, the registry
// store) do.
#include <sys/types.h>

#include <cstdint>

struct timespec;

namespace vp::sys {

// One slot per call. Keep the names of the calls they stand for: a fault
// report names them.
struct CallTable {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*openat)(int dir, const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buf, size_t n);
  ssize_t (*pread)(int fd, void* buf, size_t n, off_t offset);
  ssize_t (*write)(int fd, const void* buf, size_t n);
  ssize_t (*pwrite)(int fd, const void* buf, size_t n, off_t offset);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*ftruncate)(int fd, off_t size);
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
  int (*fchmod)(int fd, mode_t mode);
  int (*futimens)(int fd, const struct timespec* times);
  int (*renameat)(int from_dir, const char* from, int to_dir, const char* to);
  int (*renameat2)(int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
  int (*linkat)(int from_dir, const char* from, int to_dir, const char* to, int flags);
  int (*unlinkat)(int dir, const char* path, int flags);
  int (*mkdirat)(int dir, const char* path, mode_t mode);
  int (*fchmodat)(int dir, const char* path, mode_t mode, int flags);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*syncfs)(int fd);
  int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
  int (*fremovexattr)(int fd, const char* name);
  int (*ioctl)(int fd, unsigned long request, void* arg);
  int (*umount2)(const char* target, int flags);
};

// The table in force. A test that replaces a slot puts the old one back
// (tests/support/sys_call_guard.h: ScopedCall, ScopedFailingCall).
CallTable& calls();
// The real calls of this system.
const CallTable& system_calls();

// How an injected fault behaves once it has struck.
enum class FaultMode {
  kOnce,        // the Nth call fails, the ones after it succeed
  kPersistent,  // the Nth call and every later one fail, as a dead disk would
};

// From now on the `n`th call through the table (1 = the very next one)
// fails with `error`. Replaces any fault set before. Only builds that carry
// the tests count calls; elsewhere this does nothing.
void fail_call(uint64_t n, int error, FaultMode mode);
// No fault any more; the counters start again.
void clear_fault();
// Whether the fault set last has struck, and what the call was.
bool fault_struck();
const char* struck_call();
// The file it worked on, as far as test builds can tell ("" elsewhere, and
// for a close).
const char* struck_path();
// Calls made through the table since the last fail_call / clear_fault.
uint64_t calls_counted();

// The wrappers every platform function uses instead of the bare calls.
int open(const char* path, int flags, mode_t mode = 0);
int openat(int dir, const char* path, int flags, mode_t mode = 0);
int close(int fd);
ssize_t read(int fd, void* buf, size_t n);
ssize_t pread(int fd, void* buf, size_t n, off_t offset);
ssize_t write(int fd, const void* buf, size_t n);
ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset);
int fsync(int fd);
int fdatasync(int fd);
int ftruncate(int fd, off_t size);
int fallocate(int fd, int mode, off_t offset, off_t length);
int fchmod(int fd, mode_t mode);
int futimens(int fd, const struct timespec* times);
int renameat(int from_dir, const char* from, int to_dir, const char* to);
int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags);
int unlinkat(int dir, const char* path, int flags);
int mkdirat(int dir, const char* path, mode_t mode);
int fchmodat(int dir, const char* path, mode_t mode, int flags);
int fchown(int fd, uid_t owner, gid_t group);
int syncfs(int fd);
int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
int fremovexattr(int fd, const char* name);
// Every request goes through here, the ones that only ask as well: a file
// system that cannot answer one must be met as honestly as one that cannot
// take a write.
int ioctl(int fd, unsigned long request, void* arg = nullptr);
int umount2(const char* target, int flags);

// The one loop that writes a whole buffer: `n` bytes at `offset`, again
// after an interrupted or short write. 0, or the error that stopped it (a
// write that moves nothing is ENOSPC); `done` gets the bytes that reached
// the file either way, so a caller can name the offset that failed.
int pwrite_full(int fd, const void* data, size_t n, off_t offset, size_t* done = nullptr);
// The same at the descriptor's own position (append mode included).
int write_full(int fd, const void* data, size_t n, size_t* done = nullptr);

// Routes the registry store's own file I/O (SQLite's) through the table
// too. Called once before the first database is opened.
void route_store_calls();

}  // namespace vp::sys
