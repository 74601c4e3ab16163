// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/pass_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vp {
namespace {

method parse(const std::string& text) {
  method m;
  auto e = parse_method_text(text, "mem.met", m);
  EXPECT_FALSE(e) << (e ? e->key : "");
  return m;
}

TEST(PassData, PatternRestartsAtEveryBlock) {
  method m = parse("HEXA=$00$FF$AA\n");
  m.begin_run();
  std::vector<uint8_t> buf(524288, 0x11);
  m.fill_buffer(buf.data(), buf.size());
  for (std::size_t k = 0; k < buf.size(); ++k) {
    const uint8_t want[] = {0x00, 0xFF, 0xAA};
    ASSERT_EQ(buf[k], want[k % 3]) << k;
  }
  EXPECT_FALSE(m.refill);
  // 524288 is not a multiple of 3: the next block starts again at 00 because
  // the buffer is reused as it is.
  buf[0] = 0x77;
  m.fill_buffer(buf.data(), buf.size());
  EXPECT_EQ(buf[0], 0x77);  // unchanged: the pattern is generated once per pass
  m.force_refill();
  m.fill_buffer(buf.data(), 5);
  EXPECT_EQ(buf[0], 0x00);
}

TEST(PassData, BoundedRandomStaysInRangeWithEitherGenerator) {
  for (bool isaac : {true, false}) {
    method m = parse("RAND=$41$5A\n");
    m.begin_run(isaac);
    std::vector<uint8_t> buf(200000);
    m.fill_buffer(buf.data(), buf.size());
    EXPECT_TRUE(m.refill);  // every block of a random pass is fresh
    std::set<uint8_t> seen(buf.begin(), buf.end());
    EXPECT_EQ(*seen.begin(), 0x41) << isaac;
    EXPECT_EQ(*seen.rbegin(), 0x5A) << isaac;
    EXPECT_EQ(seen.size(), 26u) << isaac;
  }
}

TEST(PassData, FullRangeRandomIsFreshPerBlockAndPerRun) {
  for (bool isaac : {true, false}) {
    method m = parse("RAND=$00$FF\n");
    m.begin_run(isaac);
    std::vector<uint8_t> a(65536), b(65536), c(65536);
    m.fill_buffer(a.data(), a.size());
    m.fill_buffer(b.data(), b.size());
    EXPECT_NE(a, b);
    std::set<uint8_t> seen(a.begin(), a.end());
    EXPECT_EQ(seen.size(), 256u);
    // A second file: begin run reseeds, the data never repeats.
    m.begin_run(isaac);
    m.fill_buffer(c.data(), c.size());
    EXPECT_NE(a, c);
  }
}

TEST(PassData, DefaultAndFinishedMethodsWriteZeros) {
  method d = method::make_default();
  d.begin_run();
  std::vector<uint8_t> buf(1000, 0x5A);
  d.fill_buffer(buf.data(), buf.size());
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 1000);

  method m = parse("HEXA=$FF\n");
  m.begin_run();
  EXPECT_FALSE(m.next_pass());
  std::fill(buf.begin(), buf.end(), 0x5A);
  m.fill_buffer(buf.data(), buf.size());
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 1000);
}

TEST(PassData, CompareIgnoresRandomPassesOnly) {
  method m = parse("RAND=$00$FF\nHEXA=$11\n");
  m.begin_run();
  const uint8_t x[4] = {1, 2, 3, 4}, y[4] = {1, 2, 3, 5};
  EXPECT_TRUE(m.compare(x, y, 4));
  m.next_pass();
  EXPECT_FALSE(m.compare(x, y, 4));
  EXPECT_TRUE(m.compare(x, y, 3));
}

struct PlanCase {
  uint32_t buffer_size;
  uint64_t cluster;
  bool resident;
  uint64_t size;
  uint64_t block;
  uint64_t written;
};

TEST(PassData, BlockSizeRule) {
  const PlanCase cases[] = {
      {524800, 512, false, 10, 524288, 512},
      {524800, 4096, false, 10, 524288, 4096},
      {524800, 4096, true, 10, 524288, 10},           // kept inside the record: exact
      {524800, 4096, false, 524288, 524288, 524288},
      {524800, 4096, false, 524289, 524288, 528384},  // last block rounded to the cluster
      {1000, 4096, false, 2500, 1000, 6096},          // BUFFER_SIZE <= C: blocks of 1000, last 4096
      {524800, 0, false, 1, 524288, 65536},           // unknown cluster size counts as 65536
      {524800, 1u << 20, false, 100, 524800, 1u << 20},  // clusters larger than the buffer
      {524800, 4096, false, 0, 524288, 0},
      {4u << 20, 4096, false, 1u << 20, 524288, 1u << 20},  // out-of-range BUFFER_SIZE is capped
      {0, 4096, false, 10, 524288, 4096},                    // 0 means the default
  };
  for (const auto& c : cases) {
    const BlockPlan p = make_block_plan(c.buffer_size, c.cluster, c.resident);
    EXPECT_EQ(p.block, c.block) << c.buffer_size << "/" << c.cluster;
    EXPECT_EQ(p.written_length(c.size), c.written) << c.size << "/" << c.cluster;
    // Every write fits the buffers sized from the same cluster size.
    EXPECT_LE(p.next_length(c.size % p.block), pass_buffer_capacity(c.cluster));
    EXPECT_LE(p.block, pass_buffer_capacity(c.cluster));
  }
  EXPECT_GE(pass_buffer_capacity(4096), 524800u + 4096u);
  EXPECT_GE(pass_buffer_capacity(8u << 20), 524800u + (8u << 20));
  EXPECT_EQ(pass_buffer_capacity(4096) % kBufferAlignment, 0u);
  PassBuffer b(pass_buffer_capacity(4096));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % kBufferAlignment, 0u);
}

// A fake stream: writes land in `disk`; reads can be made to fail or to
// return altered bytes.
struct FakeStream {
  std::vector<uint8_t> disk;
  int writes = 0;
  int reads = 0;
  int fail_reads = 0;      // next reads that return 0
  long corrupt_at = -1;    // flip this byte on the next read covering it
  std::size_t max_read = SIZE_MAX;  // short reads

  void write(method& m, const BlockPlan& plan, uint64_t size, PassBuffer& buf) {
    m.force_refill();
    disk.assign(plan.written_length(size), 0xEE);
    uint64_t remaining = size, off = 0;
    while (remaining > 0) {
      const uint64_t t = plan.next_length(remaining);
      m.fill_buffer(buf.data(), t);
      std::copy(buf.data(), buf.data() + t, disk.begin() + static_cast<long>(off));
      off += t;
      remaining -= std::min(t, remaining);
    }
    ++writes;
  }

  VerifyIo io(std::vector<VerifyFault>* faults, bool retry) {
    VerifyIo v;
    v.read = [this](uint64_t off, uint8_t* out, std::size_t n) -> std::size_t {
      ++reads;
      if (fail_reads > 0) {
        --fail_reads;
        return 0;
      }
      if (off >= disk.size()) return 0;
      n = std::min({n, max_read, disk.size() - static_cast<std::size_t>(off)});
      std::copy(disk.begin() + static_cast<long>(off), disk.begin() + static_cast<long>(off + n), out);
      if (corrupt_at >= static_cast<long>(off) && corrupt_at < static_cast<long>(off + n)) {
        out[corrupt_at - static_cast<long>(off)] ^= 1;
        corrupt_at = -1;
      }
      return n;
    };
    v.retry = [faults, retry](VerifyFault f, uint64_t) {
      faults->push_back(f);
      return retry;
    };
    return v;
  }
};

TEST(PassData, PassLoopSkipsVerificationEntries) {
  struct Case {
    const char* text;
    int writes;
    int verifies;
  };
  const Case cases[] = {
      {"HEXA=$00\nCHECK\n", 1, 1},
      {"RAND=$00$FF\nCHECK\n", 1, 1},
      {"HEXA=$00\nCHECK\nHEXA=$FF\nCHECK\n", 2, 2},
      {"HEXA=$00\nINV\nRAND=$00$FF\nCHECK\n", 3, 1},
      {"HEXA=$00\n", 1, 0},
  };
  for (const auto& c : cases) {
    method m = parse(c.text);
    const BlockPlan plan = make_block_plan(1000, 512);
    PassBuffer wbuf(pass_buffer_capacity(512)), rbuf(pass_buffer_capacity(512));
    FakeStream s;
    std::vector<VerifyFault> faults;
    int verifies = 0;
    std::vector<int32_t> written_entries;
    PassLoopHooks hooks;
    hooks.write_pass = [&](method& mm) {
      written_entries.push_back(mm.current);
      s.write(mm, plan, 2500, wbuf);
      return PassOutcome::done;
    };
    hooks.verify_pass = [&](method& mm) {
      ++verifies;
      return verify_stream(mm, plan, 2500, wbuf, rbuf, s.io(&faults, false));
    };
    EXPECT_EQ(run_passes(m, true, hooks), PassOutcome::done) << c.text;
    EXPECT_EQ(s.writes, c.writes) << c.text;
    EXPECT_EQ(verifies, c.verifies) << c.text;
    EXPECT_TRUE(faults.empty()) << c.text;
    for (int32_t e : written_entries) EXPECT_FALSE(m.is_check_entry(e)) << c.text;
  }
}

TEST(PassData, PassLoopStopsOnAbortAndFailure) {
  method m = parse("HEXA=$00\nHEXA=$01\nHEXA=$02\n");
  int writes = 0;
  PassLoopHooks hooks;
  hooks.write_pass = [&](method&) {
    ++writes;
    return PassOutcome::done;
  };
  hooks.stopped = [&] { return writes == 2; };
  EXPECT_EQ(run_passes(m, true, hooks), PassOutcome::aborted);
  EXPECT_EQ(writes, 2);
  hooks.stopped = nullptr;
  hooks.write_pass = [&](method&) { return PassOutcome::failed; };
  EXPECT_EQ(run_passes(m, true, hooks), PassOutcome::failed);
}

// Verification reads back exactly what was written: the rounded last block
// too, cut into the same blocks so patterns line up.
TEST(PassData, VerifyReadsTheRoundedLengthInWriteBlocks) {
  method m = parse("HEXA=$01$02$03\nCHECK\n");
  m.begin_run();
  const BlockPlan plan = make_block_plan(1000, 4096);
  PassBuffer wbuf(pass_buffer_capacity(4096)), expected(pass_buffer_capacity(4096)),
      rbuf(pass_buffer_capacity(4096));
  FakeStream s;
  s.write(m, plan, 2500, wbuf);
  ASSERT_EQ(s.disk.size(), 6096u);
  std::vector<VerifyFault> faults;
  uint64_t verified = 0;
  VerifyIo io = s.io(&faults, false);
  io.progress = [&](uint64_t n) { verified += n; };
  s.max_read = 700;  // short reads are completed, not taken for failures
  // A separate expected buffer: verification regenerates the pattern itself.
  EXPECT_EQ(verify_stream(m, plan, 2500, expected, rbuf, io), PassOutcome::done);
  EXPECT_EQ(verified, 6096u);
  EXPECT_TRUE(faults.empty());
}

TEST(PassData, VerifyReportsMismatchAndUnreadableBlocks) {
  const BlockPlan plan = make_block_plan(524800, 4096);
  PassBuffer wbuf(pass_buffer_capacity(4096)), rbuf(pass_buffer_capacity(4096));
  {
    method m = parse("HEXA=$5A\nCHECK\n");
    m.begin_run();
    FakeStream s;
    s.write(m, plan, 600000, wbuf);
    s.corrupt_at = 599999;  // inside the rounded last block
    std::vector<VerifyFault> faults;
    EXPECT_EQ(verify_stream(m, plan, 600000, wbuf, rbuf, s.io(&faults, false)), PassOutcome::failed);
    EXPECT_EQ(faults, std::vector<VerifyFault>{VerifyFault::mismatch});
    // Retry reads the block again; a transient fault then passes.
    s.corrupt_at = 10;
    faults.clear();
    EXPECT_EQ(verify_stream(m, plan, 600000, wbuf, rbuf, s.io(&faults, true)), PassOutcome::done);
    EXPECT_EQ(faults, std::vector<VerifyFault>{VerifyFault::mismatch});
  }
  {
    // Random passes compare nothing, but a read that fails still fails.
    method m = parse("RAND=$00$FF\nCHECK\n");
    m.begin_run();
    FakeStream s;
    s.write(m, plan, 5000, wbuf);
    s.corrupt_at = 3;
    std::vector<VerifyFault> faults;
    EXPECT_EQ(verify_stream(m, plan, 5000, wbuf, rbuf, s.io(&faults, false)), PassOutcome::done);
    s.fail_reads = 1;
    EXPECT_EQ(verify_stream(m, plan, 5000, wbuf, rbuf, s.io(&faults, false)), PassOutcome::failed);
    EXPECT_EQ(faults, std::vector<VerifyFault>{VerifyFault::read_failed});
    // Without an answer the target fails: a fault never passes silently.
    VerifyIo io = s.io(&faults, false);
    io.retry = nullptr;
    s.fail_reads = 1;
    EXPECT_EQ(verify_stream(m, plan, 5000, wbuf, rbuf, io), PassOutcome::failed);
  }
}

}  // namespace
}  // namespace vp
