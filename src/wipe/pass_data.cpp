// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/pass_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "wipe/isaac.h"
#include "wipe/random.h"

namespace vp {

// ---- run-time operations of a method ----

void method::begin_run(bool use_isaac) {
  use_isaac_ = use_isaac;
  refill = true;
  current = 1;
  isaac_generator().seed(standard_generator());
}

bool method::next_pass() {
  ++current;
  refill = true;
  return current <= count;
}

bool method::is_current_pass_verified() const {
  const steptype* p = pass(current);
  return p != nullptr && p->check;
}

namespace {

// Repeats the first `len` bytes of `buf` over all `n` bytes by doubling
// copies: a handful of large memcpy calls instead of one store per byte.
void repeat_pattern(uint8_t* buf, std::size_t len, std::size_t n) {
  std::size_t have = std::min(len, n);
  while (have < n) {
    const std::size_t chunk = std::min(have, n - have);
    std::memcpy(buf + have, buf, chunk);
    have += chunk;
  }
}

}  // namespace

void method::fill_buffer(uint8_t* buffer, std::size_t n) {
  if (!refill) return;
  if (isdefault) {
    std::memset(buffer, 0, n);
    refill = false;
    return;
  }
  const steptype* p = pass(current);
  if (p == nullptr) {
    std::memset(buffer, 0, n);
    return;
  }
  if (!p->random) {
    const std::size_t len = p->patternlength;
    if (len <= 1) {
      std::memset(buffer, len == 1 ? p->pattern[1] : 0, n);
    } else {
      std::memcpy(buffer, p->pattern.data() + 1, std::min(len, n));
      repeat_pattern(buffer, len, n);
    }
    refill = false;
    return;
  }
  if (p->low == 0 && p->high == 255) {
    if (use_isaac_) {
      isaac_generator().fill_bytes(buffer, n);
    } else {
      auto& g = standard_generator();
      for (std::size_t k = 0; k < n; ++k) buffer[k] = static_cast<uint8_t>(g.below(256));
    }
    return;
  }
  const uint32_t range = uint32_t{p->high} - p->low + 1;
  if (use_isaac_) {
    auto& g = isaac_generator();
    for (std::size_t k = 0; k < n; ++k) buffer[k] = static_cast<uint8_t>(p->low + g.below(range));
  } else {
    auto& g = standard_generator();
    for (std::size_t k = 0; k < n; ++k) buffer[k] = static_cast<uint8_t>(p->low + g.below(range));
  }
}

bool method::compare(const uint8_t* expected, const uint8_t* read_back, std::size_t n) const {
  const steptype* p = isdefault ? nullptr : pass(current);
  if (p != nullptr && p->random) return true;
  return std::memcmp(expected, read_back, n) == 0;
}

// ---- block plan and buffers ----

namespace {

constexpr uint64_t kUnknownClusterSize = 65536;

}  // namespace

BlockPlan make_block_plan(uint32_t buffer_size, uint64_t cluster_size, bool resident) {
  if (buffer_size == 0) buffer_size = kDefaultBufferSize;
  // The buffers hold no more than this; a larger value would overrun them.
  if (buffer_size > kMaxBufferSize) buffer_size = kMaxBufferSize;
  if (cluster_size == 0) cluster_size = kUnknownClusterSize;
  BlockPlan plan;
  plan.cluster = cluster_size;
  plan.resident = resident;
  plan.block = ((uint64_t{buffer_size} - 1) / cluster_size) * cluster_size;
  if (plan.block == 0) plan.block = buffer_size;
  return plan;
}

uint64_t BlockPlan::next_length(uint64_t remaining) const {
  if (remaining >= block) return block;
  if (resident || remaining == 0) return remaining;
  return (remaining + cluster - 1) / cluster * cluster;
}

uint64_t BlockPlan::written_length(uint64_t size) const {
  const uint64_t full = size / block * block;
  return full + next_length(size - full);
}

std::size_t pass_buffer_capacity(uint64_t cluster_size) {
  if (cluster_size == 0) cluster_size = kUnknownClusterSize;
  // The largest write is a full block (below BUFFER_SIZE) or one rounded
  // last block, which with BUFFER_SIZE <= C is a whole cluster: clusters of
  // network file systems can exceed the default buffer by far.
  const uint64_t need = uint64_t{kMaxBufferSize} + cluster_size;
  return static_cast<std::size_t>((need + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment);
}

void PassBuffer::Free::operator()(uint8_t* p) const { std::free(p); }

PassBuffer::PassBuffer(std::size_t capacity) {
  capacity_ = (capacity + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
  if (capacity_ == 0) capacity_ = kBufferAlignment;
  void* p = std::aligned_alloc(kBufferAlignment, capacity_);
  if (p == nullptr) throw std::bad_alloc();
  std::memset(p, 0, capacity_);
  data_.reset(static_cast<uint8_t*>(p));
}

// ---- pass loop and verification ----

PassOutcome run_passes(method& m, bool use_isaac, const PassLoopHooks& hooks) {
  m.begin_run(use_isaac);
  m.force_refill();
  do {
    if (hooks.stopped && hooks.stopped()) return PassOutcome::aborted;
    PassOutcome r = hooks.write_pass(m);
    if (r != PassOutcome::done) return r;
    if (m.is_current_pass_verified()) {
      if (hooks.verify_pass) {
        r = hooks.verify_pass(m);
        if (r != PassOutcome::done) return r;
      }
      m.next_pass();  // the entry CHECK added is a read-back, not a write
    }
  } while (m.next_pass());
  return PassOutcome::done;
}

PassOutcome verify_stream(method& m, const BlockPlan& plan, uint64_t stream_size, PassBuffer& expected,
                          PassBuffer& read_back, const VerifyIo& io) {
  const steptype* p = m.isdefault ? nullptr : m.pass(m.current);
  const bool random = p != nullptr && p->random;
  // The expected buffer may not be the one the pass was written from.
  m.force_refill();
  // Cut exactly as the writes were cut, so every block starts where a
  // written block started (patterns restart there) and the rounded last
  // block is read back whole.
  uint64_t remaining = stream_size;
  uint64_t offset = 0;
  while (remaining > 0) {
    if (io.stopped && io.stopped()) return PassOutcome::aborted;
    const std::size_t t = static_cast<std::size_t>(plan.next_length(remaining));
    if (t > expected.capacity() || t > read_back.capacity()) return PassOutcome::failed;
    // Random data cannot be produced again; drawing it would only cost time.
    if (!random) m.fill_buffer(expected.data(), t);
    for (;;) {
      std::size_t got = 0;
      while (got < t) {
        const std::size_t r = io.read(offset + got, read_back.data() + got, t - got);
        if (r == 0) break;
        got += r;
      }
      VerifyFault fault;
      if (got < t) {
        fault = VerifyFault::read_failed;
      } else if (!m.compare(expected.data(), read_back.data(), t)) {
        fault = VerifyFault::mismatch;
      } else {
        break;
      }
      if (!io.retry || !io.retry(fault, offset)) return PassOutcome::failed;
      if (io.stopped && io.stopped()) return PassOutcome::aborted;
    }
    offset += t;
    remaining -= std::min<uint64_t>(t, remaining);
    if (io.progress) io.progress(t);
  }
  return PassOutcome::done;
}

}  // namespace vp
