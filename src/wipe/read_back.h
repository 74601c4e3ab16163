// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The read side of verification: what a pass wrote is read back from the
// medium in large units, the next one on its way (I/O thread) while the
// caller compares the current one, and past the page cache where the file
// system takes it, so that a verification checks the medium, not memory.
#include <cstddef>
#include <cstdint>

#include "platform/direct_io.h"
#include "platform/io_thread.h"

namespace vp {

class ReadBack {
 public:
  // `fd` is the file as opened; `direct_fd` (-1: none) the same file opened
  // past the page cache. `length` bytes are read back from offset 0.
  ReadBack(int fd, int direct_fd, uint64_t length);
  ReadBack(const ReadBack&) = delete;
  ReadBack& operator=(const ReadBack&) = delete;
  ~ReadBack();

  // Reads up to `n` bytes at `offset`: the bytes read, 0 at a failure.
  // Reads go forward; a read at or before the last one (a retry) goes to
  // the medium again instead of to what was read ahead.
  std::size_t read(uint64_t offset, uint8_t* out, std::size_t n);

 private:
  bool load(uint64_t offset);
  void prefetch(uint64_t offset);

  int fd_;
  int direct_fd_;
  uint64_t length_;
  fs::AlignedMemory bufs_[2];
  int cur_ = 0;
  uint64_t cur_off_ = 0;
  std::size_t cur_len_ = 0;
  bool cur_valid_ = false;
  bool ahead_ = false;        // a read of the next unit is in flight into the other buffer
  uint64_t ahead_off_ = 0;
  bool ahead_direct_ = false;
  uint64_t last_read_ = UINT64_MAX;
  bool direct_ok_ = true;
  fs::IoThread io_;
};

}  // namespace vp
