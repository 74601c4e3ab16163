// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pass data around the method's run-time operations: the block-size rule,
// the write and read-back buffers, the pass loop and the comparison side of
// verification. The I/O itself belongs to the callers (file, free-space,
// slack and disk overwrites); they hand in functions that write and read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "wipe/method.h"

namespace vp {

inline constexpr uint32_t kDefaultBufferSize = 524800;  // job option BUFFER_SIZE default
inline constexpr uint32_t kMaxBufferSize = 524800;
inline constexpr std::size_t kBufferAlignment = 4096;   // enough for O_DIRECT on 4Kn devices

// How one stream is cut into writes.
struct BlockPlan {
  uint64_t block = 0;    // size of every full write
  uint64_t cluster = 0;  // C: the last write is rounded up to a multiple of it
  bool resident = false; // data kept inside the file system's record: exact sizes

  // Bytes of the next write when `remaining` bytes of the stream are left.
  uint64_t next_length(uint64_t remaining) const;
  // Total bytes one pass writes over a stream of `size` bytes (and so the
  // bytes a verification reads back).
  uint64_t written_length(uint64_t size) const;
};

// block := largest multiple of C below BUFFER_SIZE, or BUFFER_SIZE itself
// when that is 0. `cluster_size` 0 (unknown) counts as 65536.
BlockPlan make_block_plan(uint32_t buffer_size, uint64_t cluster_size, bool resident = false);

// Bytes a write or read-back buffer needs for volumes of this cluster size:
// never less than 524800 plus one cluster, rounded to the alignment.
std::size_t pass_buffer_capacity(uint64_t cluster_size);

// One aligned, zeroed buffer, allocated once and reused for every block.
class PassBuffer {
 public:
  explicit PassBuffer(std::size_t capacity);
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Free {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, Free> data_;
  std::size_t capacity_ = 0;
};

enum class PassOutcome {
  done,     // every pass written (and verified where asked)
  failed,   // a write or verification failed and was not retried to success
  aborted,  // the user stopped between blocks
};

// What the pass loop asks of its caller. `write_pass` writes the current
// pass over every stream or fill file of the target (forcing a refill per
// stream); `verify_pass` reads them back (see verify_stream). `stopped` is
// polled between passes; the callbacks poll it between blocks.
struct PassLoopHooks {
  std::function<PassOutcome(method&)> write_pass;
  std::function<PassOutcome(method&)> verify_pass;
  std::function<bool()> stopped;
};

// The overwrite pass loop: begin run, then per pass write, verify when the
// pass is marked, and skip the verification entry that CHECK added so the
// same pass is never written twice.
PassOutcome run_passes(method& m, bool use_isaac, const PassLoopHooks& hooks);

// ---- verification of one stream ----

enum class VerifyFault {
  read_failed,   // the read returned no bytes ("Cannot read from file" / "Cannot read volume")
  mismatch,      // the bytes read differ from those written ("Verify error")
};

struct VerifyIo {
  // Reads up to `n` bytes at `offset` into `out`; returns the bytes read, 0
  // at a failure. The reader must bypass the page cache (fsync before the
  // first read, then O_DIRECT or dropped cache pages), or a verification
  // checks memory instead of the medium.
  std::function<std::size_t(uint64_t offset, uint8_t* out, std::size_t n)> read;
  // Asked on every fault: true to retry the same block, false to give up
  // (the target is then not erased).
  std::function<bool(VerifyFault fault, uint64_t offset)> retry;
  // Polled between blocks.
  std::function<bool()> stopped;
  // Bytes verified, for progress.
  std::function<void(uint64_t bytes)> progress;
};

// Reads back what the current pass wrote over a stream of `stream_size`
// bytes (exactly plan.written_length(stream_size) bytes, the rounded last
// block included) and compares it with freshly generated expected data.
PassOutcome verify_stream(method& m, const BlockPlan& plan, uint64_t stream_size, PassBuffer& expected,
                          PassBuffer& read_back, const VerifyIo& io);

}  // namespace vp
