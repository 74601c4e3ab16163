// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/read_back.h"

#include <algorithm>
#include <cstring>

#include "platform/fs_handle.h"
#include "wipe/block_pump.h"

namespace vp {

namespace {

constexpr std::size_t kReadUnit = static_cast<std::size_t>(kPumpUnitBytes);

}  // namespace

ReadBack::ReadBack(int fd, int direct_fd, uint64_t length)
    : fd_(fd),
      direct_fd_(direct_fd),
      length_(length),
      bufs_{fs::AlignedMemory(kReadUnit, false), fs::AlignedMemory(kReadUnit, false)} {
  // Without a direct descriptor the cached pages are dropped (the pass was
  // flushed first), so that the reads reach the medium all the same.
  if (direct_fd_ < 0) fs::drop_cached(fd_);
}

ReadBack::~ReadBack() {
  std::size_t got = 0;
  if (ahead_) io_.wait(got);
}

void ReadBack::prefetch(uint64_t offset) {
  if (offset >= length_) return;
  ahead_off_ = offset;
  ahead_direct_ = direct_ok_ && direct_fd_ >= 0;
  io_.start_read(ahead_direct_ ? direct_fd_ : fd_, bufs_[1 - cur_].data(), kReadUnit, offset);
  ahead_ = true;
}

bool ReadBack::load(uint64_t offset) {
  // Units start at multiples of the unit, so every direct read is aligned.
  const uint64_t base = offset / kReadUnit * kReadUnit;
  std::size_t got = 0;
  int err = 0;
  if (ahead_ && ahead_off_ == base) {
    err = io_.wait(got);
    ahead_ = false;
    if (err != 0 && ahead_direct_) {
      direct_ok_ = false;
      io_.start_read(fd_, bufs_[1 - cur_].data(), kReadUnit, base);
      err = io_.wait(got);
    }
    cur_ = 1 - cur_;
  } else {
    if (ahead_) {
      io_.wait(got);
      ahead_ = false;
    }
    const bool direct = direct_ok_ && direct_fd_ >= 0;
    io_.start_read(direct ? direct_fd_ : fd_, bufs_[cur_].data(), kReadUnit, base);
    err = io_.wait(got);
    if (err != 0 && direct) {
      direct_ok_ = false;
      io_.start_read(fd_, bufs_[cur_].data(), kReadUnit, base);
      err = io_.wait(got);
    }
  }
  cur_valid_ = err == 0;
  cur_off_ = base;
  cur_len_ = err == 0 ? got : 0;
  if (cur_valid_ && got == kReadUnit) prefetch(base + kReadUnit);
  return cur_valid_;
}

std::size_t ReadBack::read(uint64_t offset, uint8_t* out, std::size_t n) {
  // A second look at the same place is a retry: it must see the medium again.
  if (last_read_ != UINT64_MAX && offset <= last_read_) cur_valid_ = false;
  last_read_ = offset;
  std::size_t total = 0;
  while (total < n) {
    const uint64_t at = offset + total;
    if (!cur_valid_ || at < cur_off_ || at >= cur_off_ + kReadUnit) {
      if (!load(at)) return total;
    }
    if (at >= cur_off_ + cur_len_) return total;  // the end of the file
    const std::size_t k = std::min<std::size_t>(n - total, static_cast<std::size_t>(cur_off_ + cur_len_ - at));
    std::memcpy(out + total, bufs_[cur_].data() + (at - cur_off_), k);
    total += k;
  }
  return total;
}

}  // namespace vp
