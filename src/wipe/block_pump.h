// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The block pump: the one loop that moves pass data to a medium, used by
// every overwrite (file passes, free-space fill files, file slack, and the
// disk wiper's sectors). While the I/O thread writes one unit of blocks, the
// caller's thread generates the next from the method, so a random pass runs
// at the speed of the slower of the two instead of their sum. A stop is
// checked between units; nothing is counted durable here: the caller
// flushes before a pass counts.
//
// Blocks are cut and filled exactly as the block rule and the method say
// (a fixed pattern restarts at every block, random data is the one ISAAC
// stream drawn block by block), so the bytes on the medium are those of one
// write per block; the pump only hands several blocks to the system at once
// and, where the file system takes it, past the page cache.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/direct_io.h"
#include "platform/io_thread.h"
#include "wipe/pass_data.h"

namespace vp {

class method;

// Blocks handed to the system in one write: large transfers are what a
// device needs to reach its speed; two units are all the memory a pass uses.
inline constexpr uint64_t kPumpUnitBytes = uint64_t{4} << 20;

// Where a stream is written: the descriptor it was opened with, and where
// the file system takes it a second one on the same file that writes past
// the page cache (-1: none).
struct PumpTarget {
  int fd = -1;
  int direct_fd = -1;
};

struct PumpResult {
  int err = 0;             // the write error that ended the stream (0: none)
  uint64_t written = 0;    // bytes written from the stream's start
  bool stopped = false;    // the run was stopped between units
  bool cancelled = false;  // the caller's check after a unit said no
};

class BlockPump {
 public:
  // `longest`: the most bytes one stream or fill file will take (0:
  // unknown), so that a pump for small files holds small buffers.
  BlockPump(method& m, const BlockPlan& plan, uint64_t longest = 0);
  BlockPump(const BlockPump&) = delete;
  BlockPump& operator=(const BlockPump&) = delete;

  // Bytes of one full unit: a whole number of blocks.
  uint64_t unit() const { return blocks_per_unit_ * plan_.block; }
  const BlockPlan& plan() const { return plan_; }

  // A new stream or fill file begins: the method refills, as it does for
  // every stream.
  void begin_stream();

  // Writes a stream of `size` bytes from `start`, block by block as the plan
  // cuts it: plan.written_length(size) bytes, the last block rounded up to
  // the cluster. `stopped` is polled
  // before every unit; `after` runs on the caller's thread after every unit
  // with the bytes written so far, and false from it ends the stream
  // (cancelled).
  PumpResult write_stream(const PumpTarget& t, uint64_t start, uint64_t size, const std::function<bool()>& stopped,
                          const std::function<bool(uint64_t)>& after);

  // For fills that end where the volume ends: writes `len` bytes, taken
  // from byte `from` of the current unit of whole blocks, at `offset`. A
  // random pass moves on to fresh data with every call, a fixed one keeps
  // its unit. `written` may fall short at an error (ENOSPC at a full volume).
  int write_unit(const PumpTarget& t, uint64_t offset, std::size_t from, std::size_t len, std::size_t& written);

  // Bytes that went past the page cache, for the log and the tests.
  uint64_t direct_bytes() const { return direct_bytes_; }

  // The data of the unit written last: inside `after` the unit just
  // written, after a failed write_stream the unit that failed. The disk
  // wiper retries a failed unit block by block from it and checks a
  // verification against it.
  const uint8_t* current_unit() const { return bufs_[ready_].data(); }

 private:
  void generate(uint8_t* dst, const std::vector<uint64_t>& lengths);
  // The blocks of the next unit when `remaining` bytes of the stream are left.
  void lengths_from(uint64_t remaining, std::vector<uint64_t>& out) const;
  void start(const PumpTarget& t, const uint8_t* data, std::size_t n, uint64_t offset, bool here);
  int finish(const PumpTarget& t, const uint8_t* data, std::size_t n, uint64_t offset, std::size_t& written);

  method& m_;
  BlockPlan plan_;
  uint64_t blocks_per_unit_ = 1;
  fs::AlignedMemory bufs_[2];
  fs::AlignedMemory pattern_;
  int ready_ = 0;             // buffer holding the unit to write next
  bool ready_valid_ = false;  // write_unit: that unit is generated
  bool fixed_ = false;        // the pass repeats one pattern: generated once per stream
  uint64_t pattern_length_ = 0;
  bool direct_ok_ = true;     // cleared once the file system refuses a direct write
  bool in_direct_ = false;    // the write in flight goes past the cache
  uint64_t direct_bytes_ = 0;
  fs::IoThread io_;
};

}  // namespace vp
