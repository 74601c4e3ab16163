// SPDX-License-Identifier: GPL-3.0-or-later
// The block pump must put on the medium exactly the bytes of the plain loop
// it replaced (fill one block, write it, next block), for every kind of
// pass, through the direct descriptor and through the page cache alike.
#include "wipe/block_pump.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/direct_io.h"
#include "platform/fs_handle.h"
#include "wipe/isaac.h"
#include "wipe/method.h"
#include "wipe/read_back.h"
#include "../support/temp_dir.h"

namespace vp {
namespace {

using test_support::TempDir;

method parse(const std::string& text) {
  if (text.empty()) return method::make_default();
  method m;
  auto e = parse_method_text(text, "mem.met", m);
  EXPECT_FALSE(e) << (e ? e->key : "");
  return m;
}

// The loop before the pump: one reused buffer, filled and written per block.
// (It cut by the rounded length left instead of the stream left; the two
// agree wherever a block is a whole number of clusters, which is every
// BUFFER_SIZE above the cluster size. Below it, the old loop wrote whole
// blocks past the rounded end: the small-buffer cases below hold the pump to
// the rounded end.)
std::vector<uint8_t> one_block_at_a_time(method& m, const BlockPlan& plan, uint64_t size) {
  PassBuffer buf(pass_buffer_capacity(plan.cluster));
  std::vector<uint8_t> out;
  m.force_refill();
  uint64_t offset = 0;
  while (offset < size) {
    const uint64_t n = plan.next_length(size - offset);
    m.fill_buffer(buf.data(), static_cast<size_t>(n));
    out.insert(out.end(), buf.data(), buf.data() + n);
    offset += n;
  }
  return out;
}

std::vector<uint8_t> contents(const std::string& path) {
  std::vector<uint8_t> v;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return v;
  uint8_t b[65536];
  for (;;) {
    ssize_t r = ::read(fd, b, sizeof b);
    if (r <= 0) break;
    v.insert(v.end(), b, b + r);
  }
  ::close(fd);
  return v;
}

struct PumpCase {
  const char* name;
  const char* method_text;
  uint32_t buffer_size;
  uint64_t cluster;
  uint64_t size;
  bool direct;
};

class PumpBytes : public ::testing::TestWithParam<PumpCase> {};

TEST_P(PumpBytes, WritesTheBytesOfTheOneBlockLoop) {
  const PumpCase c = GetParam();
  TempDir dir("vp-pump");
  const std::string path = (dir.path / "f").string();
  method m = parse(c.method_text);
  m.begin_run(true);
  const BlockPlan plan = make_block_plan(c.buffer_size, c.cluster);
  const uint64_t total = plan.written_length(c.size);
  // Both loops draw from the same point of the one ISAAC stream.
  const Isaac saved = isaac_generator();
  const std::vector<uint8_t> expected = one_block_at_a_time(m, plan, c.size);
  isaac_generator() = saved;

  fs::Fd f(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
  ASSERT_TRUE(f.valid());
  fs::Fd direct;
  if (c.direct) {
    // An overlay (a container's) or tmpfs cannot give O_DIRECT; the eraser
    // writes through the cache there, and this case has nothing to check.
    const int err = fs::reopen_direct_write(f.get(), direct);
    if (err == EOPNOTSUPP || err == EINVAL)
      GTEST_SKIP() << dir.path << " takes no direct writes (" << std::strerror(err)
                   << "): the direct-I/O case needs a temporary folder on a disk file system (TMPDIR)";
    ASSERT_EQ(err, 0) << std::strerror(err);
  }
  BlockPump pump(m, plan, total);
  uint64_t last = 0;
  int units = 0;
  const PumpResult r = pump.write_stream(PumpTarget{f.get(), direct.get()}, 0, c.size, [] { return false; },
                                         [&](uint64_t done) {
                                           EXPECT_GT(done, last);
                                           last = done;
                                           ++units;
                                           return true;
                                         });
  ASSERT_EQ(r.err, 0);
  EXPECT_EQ(r.written, total);
  EXPECT_EQ(last, total);
  ASSERT_EQ(fs::flush_to_device(f.get()), 0);
  const std::vector<uint8_t> got = contents(path);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the pump wrote other bytes than one block at a time";
  // Large streams go in units of several blocks, and past the cache where asked.
  if (total > 2 * kPumpUnitBytes) {
    EXPECT_LT(units, static_cast<int>(total / plan.block));
  }
  if (c.direct && total % fs::kDirectAlignment == 0 && total >= fs::kDirectAlignment) {
    EXPECT_GT(pump.direct_bytes(), 0u);
  }
  if (!c.direct) {
    EXPECT_EQ(pump.direct_bytes(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, PumpBytes,
    ::testing::Values(PumpCase{"zero_direct", "", 524800, 4096, (9u << 20) + 5, true},
                      PumpCase{"zero_cached", "", 524800, 4096, 100000, false},
                      PumpCase{"random_direct", "RAND=$00$FF\n", 524800, 4096, (9u << 20) + 4321, true},
                      PumpCase{"random_cached", "RAND=$00$FF\n", 524800, 4096, (5u << 20) + 7, false},
                      PumpCase{"random_bounded", "RAND=$41$5A\n", 524800, 4096, (4u << 20) + 99, true},
                      PumpCase{"pattern_direct", "HEXA=$00$FF$AA\n", 524800, 4096, (9u << 20) + 1, true},
                      PumpCase{"pattern_cached", "HEXA=$00$FF$AA\n", 524800, 4096, 3000, false},
                      PumpCase{"pattern_small_buffer", "HEXA=$01$02$03$04$05\n", 1000, 4096, 10001, true},
                      PumpCase{"random_small_buffer", "RAND=$00$FF\n", 1000, 4096, 70001, true},
                      PumpCase{"random_one_block", "RAND=$00$FF\n", 524800, 4096, 10, true},
                      PumpCase{"empty", "RAND=$00$FF\n", 524800, 4096, 0, true}),
    [](const ::testing::TestParamInfo<PumpCase>& i) { return std::string(i.param.name); });

// The fill's way of writing (whole units until the volume is full) gives
// the same bytes as one block at a time, fixed and random passes alike.
TEST(BlockPump, FillUnitsMatchOneBlockAtATime) {
  for (const char* text : {"RAND=$00$FF\n", "HEXA=$A5$5A\n", ""}) {
    SCOPED_TRACE(text);
    TempDir dir("vp-pump");
    const std::string path = (dir.path / "fill").string();
    method m = parse(text);
    m.begin_run(true);
    const BlockPlan plan = make_block_plan(524800, 4096, true);
    BlockPump pump(m, plan);
    const uint64_t total = 3 * pump.unit();
    const Isaac saved = isaac_generator();
    const std::vector<uint8_t> expected = one_block_at_a_time(m, plan, total);  // whole blocks: no rounding
    isaac_generator() = saved;
    fs::Fd f(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
    ASSERT_TRUE(f.valid());
    fs::Fd direct;
    fs::reopen_direct_write(f.get(), direct);
    pump.begin_stream();
    for (uint64_t off = 0; off < total; off += pump.unit()) {
      size_t w = 0;
      ASSERT_EQ(pump.write_unit(PumpTarget{f.get(), direct.get()}, off, 0, static_cast<size_t>(pump.unit()), w), 0);
      ASSERT_EQ(w, pump.unit());
    }
    fs::flush_to_device(f.get());
    EXPECT_TRUE(contents(path) == expected);
  }
}

// A stop between units ends the stream early; the bytes up to there are written.
TEST(BlockPump, StopsBetweenUnits) {
  TempDir dir("vp-pump");
  const std::string path = (dir.path / "f").string();
  method m = parse("RAND=$00$FF\n");
  m.begin_run(true);
  const BlockPlan plan = make_block_plan(524800, 4096);
  fs::Fd f(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
  BlockPump pump(m, plan);
  int polls = 0;
  const PumpResult r = pump.write_stream(PumpTarget{f.get(), -1}, 0, 64u << 20, [&] { return ++polls > 2; }, nullptr);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.written, 2 * pump.unit());
  // ... and a check after a unit that says no ends it too.
  const PumpResult c = pump.write_stream(PumpTarget{f.get(), -1}, 0, 64u << 20, nullptr, [](uint64_t) { return false; });
  EXPECT_TRUE(c.cancelled);
  EXPECT_EQ(c.written, pump.unit());
}

// A write error ends the stream with the error, never as written.
TEST(BlockPump, WriteErrorEndsTheStream) {
  method m = parse("RAND=$00$FF\n");
  m.begin_run(true);
  const BlockPlan plan = make_block_plan(524800, 4096);
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  fs::Fd rd(pipefd[0]), wr(pipefd[1]);
  BlockPump pump(m, plan);
  const PumpResult r = pump.write_stream(PumpTarget{rd.get(), -1}, 0, 16u << 20, nullptr, nullptr);
  EXPECT_NE(r.err, 0);
  EXPECT_EQ(r.written, 0u);
}

// Read-back: forward reads come from the units read ahead; a second read of
// the same place (a retry) goes to the file again and sees what is there now.
TEST(ReadBack, ReadsForwardAndRereadsOnRetry) {
  TempDir dir("vp-pump");
  const std::string path = (dir.path / "r").string();
  const size_t size = (10u << 20) + 4096;
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  fs::Fd f(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
  ASSERT_EQ(fs::write_at(f.get(), data.data(), size, 0), 0);
  ASSERT_EQ(fs::flush_to_device(f.get()), 0);
  for (bool direct : {true, false}) {
    SCOPED_TRACE(direct);
    fs::Fd d;
    if (direct) {
      ASSERT_EQ(fs::reopen_uncached(f.get(), d), 0);
    }
    ReadBack rb(f.get(), d.get(), size);
    std::vector<uint8_t> got(size);
    const size_t step = 524288;
    for (size_t off = 0; off < size; off += step) {
      const size_t n = std::min(step, size - off);
      ASSERT_EQ(rb.read(off, got.data() + off, n), n);
    }
    EXPECT_TRUE(got == data);
    // Past the end: nothing.
    uint8_t b[16];
    EXPECT_EQ(rb.read(size, b, sizeof b), 0u);
    // The file changes under a block; the retry of that block sees it.
    const uint8_t x = static_cast<uint8_t>(data[4 << 20] ^ 0xFF);
    ASSERT_EQ(fs::write_at(f.get(), &x, 1, 4 << 20), 0);
    fs::flush_to_device(f.get());
    fs::drop_cached(f.get());
    ASSERT_EQ(rb.read(4 << 20, got.data(), 4096), 4096u);
    EXPECT_EQ(got[0], x);
    ASSERT_EQ(fs::write_at(f.get(), &data[4 << 20], 1, 4 << 20), 0);
    fs::flush_to_device(f.get());
  }
}

}  // namespace
}  // namespace vp

namespace vp {
namespace {

// Past the page cache only on the kernel's block file systems: tmpfs and
// FUSE file systems keep the cached path (a FUSE file system may take the
// flag and then lose track of a file open twice).
TEST(DirectWrites, OnlyWhereTheKernelFileSystemTakesThem) {
  struct Place {
    const char* folder;
    bool direct;
  };
  for (const Place p : {Place{"/dev/shm", false}, Place{"/tmp", true}}) {
    SCOPED_TRACE(p.folder);
    std::string tmpl = std::string(p.folder) + "/vp-direct-XXXXXX";
    const int raw = ::mkstemp(tmpl.data());
    if (raw < 0) GTEST_SKIP() << "cannot make a file in " << p.folder;
    fs::Fd f(raw);
    ::unlink(tmpl.c_str());
    fs::Fd d;
    const int err = fs::reopen_direct_write(f.get(), d);
    struct statfs st {};
    ::fstatfs(f.get(), &st);
    if (p.direct && st.f_type != 0xEF53 && st.f_type != 0x58465342 && st.f_type != 0x9123683E) continue;
    EXPECT_EQ(err == 0, p.direct) << "errno " << err;
    EXPECT_EQ(d.valid(), p.direct);
  }
}

}  // namespace
}  // namespace vp
