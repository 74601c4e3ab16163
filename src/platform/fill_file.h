// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files that free-space and slack wiping write on their own account: fill
// files and space holders created without ever replacing or following an
// existing name, room taken without writing, and the few calls the slack
// pass needs to leave a user's file as it found it.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fs_handle.h"

namespace vp::fs {

// A new file `name` in `dir`, read-write, owner only. Never replaces, never
// follows a planted link: EEXIST when the name is taken (draw another).
int create_fill_file(int dir, const std::string& name, Fd& out);
// A new folder `name` in `dir`, owner only; EEXIST when the name is taken.
int create_fill_folder(int dir, const std::string& name);

// Asks the file system not to compress the file, so that written bytes take
// real blocks. Succeeds where the file system knows no compression.
int no_compression(int fd);

// Takes `length` bytes of room from `offset` on without writing them.
// EOPNOTSUPP where the file system cannot do that.
int allocate(int fd, uint64_t offset, uint64_t length);

// One positional write that may end early: `written` tells how far it got,
// the result the error that stopped it (ENOSPC on a full volume).
int write_some(int fd, const void* data, size_t n, uint64_t offset, size_t& written);

// Data flushed to the medium (fdatasync).
int flush_data(int fd);

// A regular file `name` in `dir` opened read-write in place for its slack:
// no link followed, no FIFO waited on, the mode left untouched (ENODEV for
// anything that is not a regular file, ELOOP for links).
int open_for_slack(int dir, const std::string& name, Fd& out);

// Access and modification times with their nanoseconds.
struct FileTimes {
  int64_t access_sec = 0, access_nsec = 0;
  int64_t modify_sec = 0, modify_nsec = 0;
};
int read_times(int fd, FileTimes& out);
int restore_times(int fd, const FileTimes& t);

// A write lease on a file: granted only while no other descriptor of any
// process is open on it (EBUSY otherwise: a log being appended), and while
// it is held, anyone opening the file waits until it is given back. So no
// writer can slip in between writing past the end and cutting back. Another
// error where the file system cannot give leases.
class WriteLease {
 public:
  WriteLease() = default;
  ~WriteLease() { release(); }
  WriteLease(const WriteLease&) = delete;
  WriteLease& operator=(const WriteLease&) = delete;
  int take(int fd);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Immutable or append-only: the file system's own "system" marks.
bool has_system_flags(int fd);

}  // namespace vp::fs

namespace vp::fs {
// Preferred I/O block of the file's file system (st_blksize); 0 unknown.
uint64_t io_block_size(int fd);
}  // namespace vp::fs
