// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/block_pump.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "wipe/method.h"

namespace vp {

namespace {

uint64_t units_of(const BlockPlan& plan, uint64_t longest) {
  const uint64_t block = std::max<uint64_t>(plan.block, 1);
  uint64_t units = std::max<uint64_t>(kPumpUnitBytes / block, 1);
  if (longest > 0) units = std::min(units, std::max<uint64_t>((longest + block - 1) / block, 1));
  return units;
}

// The largest single write: a full unit, or one whose rounded last block
// (a whole cluster where BUFFER_SIZE is below it) outgrows a full block.
std::size_t unit_capacity(const BlockPlan& plan, uint64_t longest) {
  const uint64_t block = std::max<uint64_t>(plan.block, 1);
  const uint64_t last = std::max(block, plan.cluster);
  return static_cast<std::size_t>((units_of(plan, longest) - 1) * block + last);
}

}  // namespace

BlockPump::BlockPump(method& m, const BlockPlan& plan, uint64_t longest)
    : m_(m),
      plan_(plan),
      blocks_per_unit_(units_of(plan, longest)),
      bufs_{fs::AlignedMemory(unit_capacity(plan, longest), false),
            fs::AlignedMemory(unit_capacity(plan, longest), false)},
      pattern_(static_cast<std::size_t>(std::max(std::max<uint64_t>(plan.block, 1), plan.cluster))) {}

void BlockPump::begin_stream() {
  m_.force_refill();
  fixed_ = false;
  ready_valid_ = false;
}

void BlockPump::lengths_from(uint64_t remaining, std::vector<uint64_t>& out) const {
  out.clear();
  while (remaining > 0 && out.size() < blocks_per_unit_) {
    const uint64_t n = plan_.next_length(remaining);
    out.push_back(n);
    remaining -= std::min(n, remaining);
  }
}

void BlockPump::generate(uint8_t* dst, const std::vector<uint64_t>& lengths) {
  uint64_t pos = 0;
  for (uint64_t n : lengths) {
    if (fixed_) {
      // What one reused write buffer would hold: the pattern as generated
      // for the stream's first block.
      std::memcpy(dst + pos, pattern_.data(), static_cast<std::size_t>(std::min(n, uint64_t{pattern_.size()})));
    } else {
      m_.fill_buffer(dst + pos, static_cast<std::size_t>(n));
      if (!m_.refill) {
        // A fixed pattern: the method generates it once per stream and
        // leaves it be; every later block is a copy of it.
        fixed_ = true;
        pattern_length_ = n;
        std::memcpy(pattern_.data(), dst + pos, static_cast<std::size_t>(std::min(n, uint64_t{pattern_.size()})));
      }
    }
    pos += n;
  }
}

void BlockPump::start(const PumpTarget& t, const uint8_t* data, std::size_t n, uint64_t offset, bool here) {
  in_direct_ = direct_ok_ && t.direct_fd >= 0 && fs::direct_fits(data, n, offset);
  const int fd = in_direct_ ? t.direct_fd : t.fd;
  if (here) io_.write_here(fd, data, n, offset);
  else io_.start_write(fd, data, n, offset);
}

int BlockPump::finish(const PumpTarget& t, const uint8_t* data, std::size_t n, uint64_t offset, std::size_t& written) {
  int err = io_.wait(written);
  if (in_direct_ && err == EINVAL && written == 0) {
    // The file system took the descriptor but refuses the transfer: the
    // rest of the stream goes through the page cache.
    direct_ok_ = false;
    in_direct_ = false;
    io_.write_here(t.fd, data, n, offset);
    err = io_.wait(written);
  }
  if (in_direct_) direct_bytes_ += written;
  return err;
}

PumpResult BlockPump::write_stream(const PumpTarget& t, uint64_t start_at, uint64_t size,
                                   const std::function<bool()>& stopped, const std::function<bool(uint64_t)>& after) {
  PumpResult r;
  begin_stream();
  std::vector<uint64_t> cur;
  std::vector<uint64_t> next;
  // Cut by what is left of the stream, not of the rounded length: only the
  // stream's own last block is rounded up to the cluster.
  uint64_t left = size;
  lengths_from(left, cur);
  generate(bufs_[ready_].data(), cur);
  uint64_t done = 0;
  while (!cur.empty()) {
    if (stopped && stopped()) {
      r.stopped = true;
      break;
    }
    uint64_t n = 0;
    for (uint64_t k : cur) n += k;
    const uint8_t* data = bufs_[ready_].data();
    // The next unit is generated while this one is on its way; a stream of
    // one unit has nothing to overlap and is written on this thread.
    left -= std::min(left, n);
    lengths_from(left, next);
    start(t, data, static_cast<std::size_t>(n), start_at + done, next.empty() && done == 0);
    if (!next.empty()) generate(bufs_[1 - ready_].data(), next);
    std::size_t written = 0;
    const int err = finish(t, data, static_cast<std::size_t>(n), start_at + done, written);
    done += written;
    r.written = done;
    if (err != 0 || written < n) {
      r.err = err != 0 ? err : EIO;
      break;
    }
    if (after && !after(done)) {
      r.cancelled = true;
      break;
    }
    ready_ = 1 - ready_;
    std::swap(cur, next);
  }
  return r;
}

int BlockPump::write_unit(const PumpTarget& t, uint64_t offset, std::size_t from, std::size_t len,
                          std::size_t& written) {
  const std::vector<uint64_t> whole(blocks_per_unit_, plan_.block);
  if (!ready_valid_) {
    generate(bufs_[ready_].data(), whole);
    ready_valid_ = true;
  }
  const uint8_t* data = bufs_[ready_].data() + from;
  start(t, data, len, offset, fixed_);
  if (!fixed_) generate(bufs_[1 - ready_].data(), whole);
  const int err = finish(t, data, len, offset, written);
  if (!fixed_) ready_ = 1 - ready_;
  return err;
}

}  // namespace vp
