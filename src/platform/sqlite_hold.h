// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether another program holds a SQLite database file, told by SQLite's
// own locks rather than by a program's lock file: a connection reading or
// writing (a shared, reserved, pending or exclusive lock on the file's lock
// bytes), a WAL connection (its lock on the shared-memory file), a journal
// or write-ahead log with content (a transaction under way or broken off),
// or a process holding the file open for writing. A store swapped under
// such a program would make its next commit fail or land in the old file.
//
// While a StoreHold is taken it holds a shared lock on those bytes, as a
// reader does: no connection can start writing until it is released, so
// what was found free stays free until the store has been replaced.
#include <string>

#include "platform/fs_handle.h"

namespace vp::sql {

class StoreHold {
 public:
  StoreHold() = default;
  StoreHold(const StoreHold&) = delete;
  StoreHold& operator=(const StoreHold&) = delete;

  // Opens the database `name` in `dir` (read-only, never through a link)
  // and takes the lock. `held` tells whether another program holds the
  // store; the lock is then not kept. Returns 0 or the system's error number.
  int take(int dir, const std::string& name, bool& held);
  // The look of take() again, with the lock kept: right before the store is
  // replaced, for a program that opened it meanwhile.
  bool held_elsewhere() const;
  // The store's descriptor, for reading it.
  int fd() const { return file_.get(); }
  void release();

 private:
  fs::Fd dir_;
  std::string name_;
  fs::Fd file_;
};

}  // namespace vp::sql
