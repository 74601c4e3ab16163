// SPDX-License-Identifier: GPL-3.0-or-later
// The block loop of every random-access disk: pass by pass over every block,
// read back where the method asks, failing blocks retried one by one with
// the user's answer. Data goes out through the block pump (large aligned
// transfers past the page cache, the next unit generated while one is
// written); a pass counts only once the device has flushed it.
#include <algorithm>
#include <cstring>
#include <exception>

#include "diskwiper/disk.h"
#include "diskwiper/disk_exceptions.h"
#include "platform/direct_io.h"
#include "wipe/block_pump.h"
#include "wipe/read_back.h"

namespace vp::disk {

namespace {

// One transfer buffer's worth of blocks when no buffer size is set.
constexpr int64_t kChunkBufferBytes = 590336;

// A check value of what was written, per pump unit, so that a verification
// says where the medium differs and not only that it does.
uint64_t check_value(const uint8_t* p, std::size_t n) {
  uint64_t h = 0x243F6A8885A308D3ull ^ n;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

struct UnitCheck {
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t value = 0;
};

}  // namespace

int64_t TRandomAccessDisk::chunk_blocks() const {
  int64_t buffer = fBufferSize;
  if (buffer > 0 && buffer < fBlockSize) buffer = fBlockSize;
  const int64_t bytes = buffer > 0 ? buffer : kChunkBufferBytes;
  return std::max<int64_t>(bytes / std::max(fBlockSize, 1), 1);
}

void TRandomAccessDisk::Wipe() {
  TMessageObject& sink = *fMessages;
  sink.SetDisk(this);
  sink.fProgress = 0;
  // Before the first block: an abort asked for while the previous disk
  // ended (or a pause) takes effect before anything of this disk is written.
  sink.Progress();
  method& m = *fMethod;
  m.begin_run(fUseIsaac);
  m.force_refill();
  fSkippedBlocks.clear();
  fVerifyDifferences = 0;
  fVerifying = false;
  if (fBlockCount <= 0) return;

  const uint64_t bs = static_cast<uint64_t>(fBlockSize);
  const uint64_t size = static_cast<uint64_t>(fBlockCount) * bs;
  const int64_t total = (static_cast<int64_t>(m.count) + fFormatAfter) * fBlockCount;
  int64_t blocks_done = 0;
  auto progress = [&](uint64_t bytes) {
    blocks_done += static_cast<int64_t>(bytes / bs);
    sink.fProgress = std::min(1.0, static_cast<double>(blocks_done + 1) / static_cast<double>(total));
    sink.Progress();
  };

  const BlockPlan plan{static_cast<uint64_t>(chunk_blocks()) * bs, bs, false};
  BlockPump pump(m, plan, size);
  // One block at a time, for retries: aligned for the direct descriptor.
  fs::AlignedMemory one(std::max<std::size_t>(bs, fs::kDirectAlignment));
  std::vector<uint8_t> first_chunk;  // what a fixed pass repeats, for the bad-block report

  do {
    const steptype* step = m.isdefault ? nullptr : m.pass(m.current);
    const bool random = step != nullptr && step->random;
    const bool verified = m.is_current_pass_verified();
    std::vector<UnitCheck> checks;
    first_chunk.clear();
    auto keep_first = [&](const uint8_t* data, uint64_t n) {
      if (random || !first_chunk.empty()) return;
      first_chunk.assign(data, data + std::min<uint64_t>(n, plan.block));
    };
    auto intended = [&](int64_t block) {
      fIntendedBlock.clear();
      if (first_chunk.empty()) return;
      const uint64_t at = (static_cast<uint64_t>(block) * bs) % plan.block;
      if (at + bs <= first_chunk.size())
        fIntendedBlock.assign(first_chunk.begin() + static_cast<long>(at), first_chunk.begin() + static_cast<long>(at + bs));
    };

    // Write phase.
    uint64_t pos = 0;
    while (pos < size) {
      uint64_t last_done = 0;
      std::exception_ptr raised;
      auto after = [&](uint64_t done) {
        const uint64_t n = done - last_done;
        const uint8_t* data = pump.current_unit();
        keep_first(data, n);
        if (verified) checks.push_back({pos + last_done, n, check_value(data, static_cast<std::size_t>(n))});
        last_done = done;
        try {
          progress(n);
        } catch (...) {
          raised = std::current_exception();
          return false;
        }
        return true;
      };
      fCurrentBlock = static_cast<int64_t>(pos / bs);
      const PumpResult r = pump.write_stream(PumpTarget{write_fd(), direct_fd()}, pos, size - pos, nullptr, after);
      if (raised) std::rethrow_exception(raised);
      if (r.err == 0) break;

      // The unit failed as a whole: write it again one block at a time, and
      // ask about each block that still fails.
      const uint64_t unit_at = pos + last_done;
      const uint64_t len = std::min<uint64_t>(pump.unit(), size - unit_at);
      const uint8_t* data = pump.current_unit();
      keep_first(data, len);
      if (verified) checks.push_back({unit_at, len, check_value(data, static_cast<std::size_t>(len))});
      PrepareToRetry();
      for (uint64_t off = 0; off < len; off += bs) {
        fCurrentBlock = static_cast<int64_t>((unit_at + off) / bs);
        std::memcpy(one.data(), data + off, static_cast<std::size_t>(bs));
        for (;;) {
          try {
            WriteBlocks(one.data(), 1, fCurrentBlock);
            break;
          } catch (const XAbort&) {
            throw;
          } catch (const XNoDisk&) {
            throw;  // the device is gone: no block of it can be retried
          } catch (const XException&) {
            fIntendedBlock.assign(data + off, data + off + bs);
            const int a = sink.Ask(kAskWriteFailed, fCaption, Buttons::abort_retry_ignore, DialogKind::error);
            if (a == mrRetry) {
              PrepareToRetry();
              continue;
            }
            if (a == mrIgnore) {
              fSkippedBlocks.push_back(fCurrentBlock);
              break;
            }
            throw;
          }
        }
      }
      pos = unit_at + len;
      progress(len);
    }
    Flush();

    // Read back what the pass wrote, from the medium.
    if (verified) {
      fVerifying = true;
      DropCache();
      ReadBack reader(write_fd(), direct_fd(), size);
      fs::AlignedMemory buf(static_cast<std::size_t>(pump.unit()));
      uint64_t differing = 0;
      for (const UnitCheck& u : checks) {
        fCurrentBlock = static_cast<int64_t>(u.offset / bs);
        bool unreadable = false;
        uint64_t first_bad = u.offset;
        if (reader.read(u.offset, buf.data(), static_cast<std::size_t>(u.length)) < u.length) {
          PrepareToRetry();
          for (uint64_t off = 0; off < u.length; off += bs) {
            fCurrentBlock = static_cast<int64_t>((u.offset + off) / bs);
            for (;;) {
              try {
                ReadBlocks(one.data(), 1, fCurrentBlock);
                std::memcpy(buf.data() + off, one.data(), static_cast<std::size_t>(bs));
                break;
              } catch (const XAbort&) {
                throw;
              } catch (const XNoDisk&) {
                throw;
              } catch (const XException&) {
                intended(fCurrentBlock);
                const int a = sink.Ask(kAskReadFailed, fCaption, Buttons::abort_retry_ignore, DialogKind::error);
                if (a == mrRetry) {
                  PrepareToRetry();
                  continue;
                }
                if (a == mrIgnore) {
                  fSkippedBlocks.push_back(fCurrentBlock);
                  if (!unreadable) first_bad = static_cast<uint64_t>(fCurrentBlock) * bs;
                  unreadable = true;
                  break;
                }
                throw;
              }
            }
          }
        }
        if (unreadable || check_value(buf.data(), static_cast<std::size_t>(u.length)) != u.value) {
          if (differing == 0) fFirstDifference = first_bad;
          differing += u.length;
        }
        progress(u.length);
      }
      fVerifying = false;
      fVerifyDifferences += differing;
      if (differing > 0) {
        const int a = sink.Ask(kAskVerifyDiffers, fCaption, Buttons::yes_no, DialogKind::warning);
        if (a != mrYes) throw XVerify("TLogicalDisk.Wipe - Verify ");
      }
      m.next_pass();  // the entry CHECK added is a read-back, not a write
    }
  } while (m.next_pass());
}

}  // namespace vp::disk
