// SPDX-License-Identifier: GPL-3.0-or-later
// The block pump on real file systems: the passes land on the very blocks
// the file had (its extents before the first pass and after the last are
// equal, and the raw image holds the last pass there and no old byte
// anywhere); a volume that fills during a pass and a block that fails with
// a real EIO (a loop device over a FUSE image that fails chosen offsets)
// are reported with the wipe error kinds, write nothing outside the file
// and end without a hang.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "faulty_image.h"
#include "fs_volume_fixture.h"
#include "job/purgo_msg.h"
#include "platform/direct_io.h"
#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "wipe/erase_file.h"
#include "wipe/erase_run.h"
#include "wipe/method.h"
#include "wipe/method_list.h"

namespace vp {
namespace {

using fstest::filled;
using fstest::read_file;
using fstest::write_file;

using fstest::run_tool;

std::vector<fs::Extent> extents_of(const std::string& path) {
  std::vector<fs::Extent> out;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return out;
  fs::file_extents(fd, out);
  ::close(fd);
  return out;
}

method parse(const std::string& text) {
  method m;
  auto e = parse_method_text(text, "mem.met", m);
  EXPECT_FALSE(e) << (e ? e->key : "");
  return m;
}

struct Report {
  int32_t kind;
  uint32_t err;
};

// Answers every error with Ignore and records it; at the last progress
// report of the last pass (every byte of every pass written) it takes the
// file's extents through a descriptor of its own.
class WatchingSink : public PurgoMsg {
 public:
  std::string path;
  uint64_t last_pass_end = 0;
  std::vector<fs::Extent> at_end;
  std::vector<Report> reports;
  void ReportError() override {
    reports.push_back({error_code, win_error});
    decision = kDecisionIgnore;
  }
  void ReportProgress() override {
    if (last_pass_end != 0 && byte_count == last_pass_end && at_end.empty()) at_end = extents_of(path);
  }
  bool has(int32_t kind, uint32_t err) const {
    for (const auto& r : reports)
      if (r.kind == kind && (err == 0 || r.err == err)) return true;
    return false;
  }
};

bool same_places(const std::vector<fs::Extent>& a, const std::vector<fs::Extent>& b) {
  // Compared byte by byte: a file system may split or join extents of the
  // same blocks.
  auto flat = [](const std::vector<fs::Extent>& l) {
    std::vector<std::pair<uint64_t, uint64_t>> out;  // (logical block, physical block)
    for (const auto& e : l)
      for (uint64_t k = 0; k < e.length; k += 4096) out.emplace_back((e.logical + k) / 4096, (e.physical + k) / 4096);
    return out;
  };
  return flat(a) == flat(b);
}

class FsBlockPump : public ::testing::TestWithParam<fstest::FsType> {};

TEST_P(FsBlockPump, OverwriteLandsOnTheFilesOwnBlocks) {
  fstest::LoopVolume vol(GetParam());
  const std::string why = vol.create(64);
  if (!why.empty()) GTEST_SKIP() << fstest::fs_name(GetParam()) << ": " << why;
  const std::string marker = "VPPUMP-OWNBLOCKS-51c2|";
  const uint64_t size = (9u << 20) + 12345;  // several units and a rounded tail
  write_file(vol / "own.bin", filled(marker, size));
  write_file(vol / "beside.bin", filled("VPPUMP-KEEP-BESIDE|", 300000));
  ::sync();
  const std::vector<fs::Extent> before = extents_of(vol / "own.bin");
  ASSERT_FALSE(before.empty());
  for (const auto& e : before) ASSERT_FALSE(e.unsafe);

  EraseRun run;
  WatchingSink sink;
  run.sink = &sink;
  sink.path = vol / "own.bin";
  // Zeros, random, then a pattern checked by reading back: the raw image
  // must hold the pattern on the file's blocks afterwards.
  method m = parse("HEXA=$00\nRAND=$00$FF\nHEXA=$5A$A5\nCHECK\n");
  const uint64_t rounded = (size + 4095) / 4096 * 4096;
  sink.last_pass_end = 3 * rounded;
  fs::Fd folder;
  ASSERT_EQ(fs::open_folder(vol.mount_point(), folder), 0);
  EXPECT_EQ(erase_one_file(run, folder.get(), "own.bin", vol / "own.bin", m, true, fs::FsKind::kOther),
            FileOutcome::kErased);
  EXPECT_TRUE(sink.reports.empty());
  ASSERT_FALSE(sink.at_end.empty()) << "no progress report after the last block of the last pass";
  EXPECT_TRUE(same_places(before, sink.at_end)) << "the passes did not land on the file's own blocks";

  vol.unmount();
  const std::string raw = vol.raw();
  EXPECT_FALSE(fstest::raw_contains(raw, marker));
  EXPECT_TRUE(fstest::raw_contains(raw, "VPPUMP-KEEP-BESIDE|"));
  // Every block the file had now holds the last pass.
  for (const auto& e : before) {
    ASSERT_LE(e.physical + e.length, raw.size());
    for (uint64_t k = 0; k < e.length && e.logical + k < rounded; k += 2) {
      const uint8_t a = static_cast<uint8_t>(raw[e.physical + k]);
      const uint8_t b = static_cast<uint8_t>(raw[e.physical + k + 1]);
      if (a != 0x5A || b != 0xA5) {
        ADD_FAILURE() << "block at " << e.physical + k << " does not hold the last pass";
        break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, FsBlockPump, ::testing::Values(fstest::FsType::kExt4, fstest::FsType::kXfs),
                         [](const ::testing::TestParamInfo<fstest::FsType>& i) {
                           return std::string(fstest::fs_name(i.param));
                         });

// A file with holes on a volume that another file filled: the passes need
// new blocks for the holes and there are none. "Cannot write to file" with
// the volume's answer, the file kept, nothing else touched.
TEST(FsBlockPumpBadInput, VolumeFullDuringAPassIsReported) {
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  const std::string why = vol.create(64);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  const std::string marker = "VPPUMP-HOLES-77|";
  {
    int fd = ::open((vol / "holes.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const std::string part = filled(marker, 65536);
    ASSERT_EQ(::pwrite(fd, part.data(), part.size(), 0), static_cast<ssize_t>(part.size()));
    ASSERT_EQ(::pwrite(fd, part.data(), part.size(), 40 << 20), static_cast<ssize_t>(part.size()));
    ::close(fd);
  }
  // Everything else the volume has goes to one filler file.
  {
    int fd = ::open((vol / "filler").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk(1 << 20, 'F');
    off_t off = 0;
    for (;;) {
      ssize_t w = ::pwrite(fd, chunk.data(), chunk.size(), off);
      if (w <= 0) break;
      off += w;
    }
    const std::string small(4096, 'F');
    while (::pwrite(fd, small.data(), small.size(), off) > 0) off += 4096;
    ::fsync(fd);
    ::close(fd);
  }
  struct stat filler_before {};
  ASSERT_EQ(::stat((vol / "filler").c_str(), &filler_before), 0);
  EraseRun run;
  WatchingSink sink;
  run.sink = &sink;
  method m = parse("RAND=$00$FF\n");
  fs::Fd folder;
  ASSERT_EQ(fs::open_folder(vol.mount_point(), folder), 0);
  EXPECT_EQ(erase_one_file(run, folder.get(), "holes.bin", vol / "holes.bin", m, true, fs::FsKind::kOther),
            FileOutcome::kNotErased);
  EXPECT_TRUE(sink.has(kErrorWriteFile, ENOSPC)) << "the full volume was not reported as a write failure";
  EXPECT_TRUE(std::filesystem::exists(vol / "holes.bin"));
  struct stat filler_after {};
  ASSERT_EQ(::stat((vol / "filler").c_str(), &filler_after), 0);
  EXPECT_EQ(filler_after.st_size, filler_before.st_size);
}

// ---- a real EIO on one block ----

#ifdef VP_FAULTY_DISK
// The faulty image with ext4 on it, mounted.
class FaultyVolume {
 public:
  ~FaultyVolume() {
    if (mounted_) run_tool({"umount", mnt_});
  }
  std::string create() {
    if (!fstest::have_tool("mkfs.ext4")) return "mkfs.ext4 not installed";
    if (std::string why = image_.create(64 << 20); !why.empty()) return why;
    mnt_ = image_.work() + "/mnt";
    std::filesystem::create_directories(mnt_);
    if (run_tool({"mkfs.ext4", "-q", "-F", "-b", "4096", "-O", "^has_journal", image_.dev()}) != 0)
      return "mkfs.ext4 failed";
    if (run_tool({"mount", image_.dev(), mnt_}) != 0) return "cannot mount ext4 on the faulty image";
    mounted_ = true;
    return {};
  }
  void fail(const std::string& what) { image_.fail(what); }
  uint64_t failures() const { return image_.failures(); }
  std::string operator/(const std::string& rel) const { return mnt_ + "/" + rel; }
  const std::string& mount_point() const { return mnt_; }

 private:
  fstest::FaultyImage image_;
  std::string mnt_;
  bool mounted_ = false;
};

// The test disk itself: a write whose failing part lies behind parts that
// land must fail as a whole, or the cases below could pass a lost write.
TEST(FaultyImage, AWriteFailingAfterItsFirstPartIsReported) {
  fstest::FaultyImage image;
  if (std::string why = image.create(4 << 20, 'O'); !why.empty()) GTEST_SKIP() << why;
  image.fail("w " + std::to_string((1 << 20) + (256 << 10)) + " 4096");
  int fd = ::open(image.dev().c_str(), O_WRONLY | O_DIRECT);
  ASSERT_GE(fd, 0);
  fs::AlignedMemory data(2 << 20);
  const ssize_t w = ::pwrite(fd, data.data(), 2 << 20, 0);
  const int err = errno;
  ::close(fd);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(err, EIO);
  EXPECT_GT(image.failures(), 0u);
}

struct EioCase {
  const char* name;
  const char* method_text;
  char mode;      // 'w': the block fails on writing, 'r': on reading back
  int32_t kind;   // the wipe error reported
};

class FsBlockPumpEio : public ::testing::TestWithParam<EioCase> {};

TEST_P(FsBlockPumpEio, OneFailingBlockIsReportedAndNothingElseIsTouched) {
  const EioCase c = GetParam();
  FaultyVolume vol;
  const std::string why = vol.create();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string keep = filled("VPPUMP-NEIGHBOUR|", 1 << 20);
  write_file(vol / "victim.bin", filled("VPPUMP-VICTIM|", 8 << 20));
  write_file(vol / "neighbour.bin", keep);
  ::sync();
  const std::vector<fs::Extent> ext = extents_of(vol / "victim.bin");
  ASSERT_FALSE(ext.empty());
  // The block 5 MiB into the file: in the middle of its second unit.
  uint64_t bad = 0;
  for (const auto& e : ext)
    if (e.logical <= (5u << 20) && (5u << 20) < e.logical + e.length) bad = e.physical + ((5u << 20) - e.logical);
  ASSERT_NE(bad, 0u);
  vol.fail(std::string(1, c.mode) + " " + std::to_string(bad) + " 4096");

  EraseRun run;
  WatchingSink sink;
  run.sink = &sink;
  method m = parse(c.method_text);
  fs::Fd folder;
  ASSERT_EQ(fs::open_folder(vol.mount_point(), folder), 0);
  EXPECT_EQ(erase_one_file(run, folder.get(), "victim.bin", vol / "victim.bin", m, true, fs::FsKind::kOther),
            FileOutcome::kNotErased);
  EXPECT_GT(vol.failures(), 0u) << "the failing block was never reached";
  EXPECT_TRUE(sink.has(c.kind, 0)) << "no report of kind " << c.kind;
  EXPECT_TRUE(std::filesystem::exists(vol / "victim.bin")) << "a file that failed must be kept";
  vol.fail("0");
  // Nothing outside the file: its neighbour reads back whole from the medium.
  {
    int fd = ::open((vol / "neighbour.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::string back(keep.size(), '\0');
    ASSERT_EQ(::pread(fd, back.data(), back.size(), 0), static_cast<ssize_t>(back.size()));
    ::close(fd);
    EXPECT_TRUE(back == keep);
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, FsBlockPumpEio,
                         ::testing::Values(EioCase{"write_zero", "HEXA=$00\n", 'w', 7},
                                           EioCase{"write_random", "RAND=$00$FF\n", 'w', 7},
                                           EioCase{"verify_read", "HEXA=$33\nCHECK\n", 'r', 14}),
                         [](const ::testing::TestParamInfo<EioCase>& i) { return std::string(i.param.name); });
#else
TEST(FsBlockPumpEio, OneFailingBlockIsReportedAndNothingElseIsTouched) {
  GTEST_SKIP() << "built without libfuse3 (libfuse3-dev): the faulty disk program is missing";
}
#endif

}  // namespace
}  // namespace vp
