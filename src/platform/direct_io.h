// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing and reading a file past the page cache, for the overwrite passes
// and their read-back: a pass that sits in memory is not on the medium, and
// a read-back served from memory checks nothing. Functions return 0 or the
// system's error number.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/fs_handle.h"

namespace vp::fs {

// Buffers, offsets and lengths of direct transfers are multiples of this:
// enough for devices with 4096-byte sectors and for every cluster size of
// the file systems that take direct writes here.
inline constexpr std::size_t kDirectAlignment = 4096;

// A second descriptor on the same open file that writes past the page
// cache, on ext2/3/4, xfs and btrfs. EOPNOTSUPP on every other file system
// (tmpfs, FUSE), EINVAL where one of those refuses it: the caller keeps
// writing through `fd`.
int reopen_direct_write(int fd, Fd& out);

// True when a transfer of `n` bytes at `offset` from `data` may go through
// a direct descriptor.
inline bool direct_fits(const void* data, std::size_t n, uint64_t offset) {
  return reinterpret_cast<uintptr_t>(data) % kDirectAlignment == 0 && n % kDirectAlignment == 0 &&
         offset % kDirectAlignment == 0 && n > 0;
}

// Memory aligned for direct transfers, freed with the object; zeroed unless
// the caller fills it before every use (large buffers then cost nothing
// until touched).
class AlignedMemory {
 public:
  AlignedMemory() = default;
  explicit AlignedMemory(std::size_t bytes, bool zeroed = true);
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, Free> data_;
  std::size_t size_ = 0;
};

}  // namespace vp::fs
