// SPDX-License-Identifier: GPL-3.0-or-later
// The wipe loop on a disk image file: chunk sizes, passes, verification and
// the questions, without root.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <set>

#include "diskwiper/disk.h"
#include "diskwiper/disk_exceptions.h"
#include "wipe/method.h"
#include "../support/temp_dir.h"

namespace vp::disk {
namespace {

using test_support::TempDir;

// A disk over a file: whole-block transfers through the same loop as a
// device; `damage` runs before a read-back, as a medium that lost data would.
class FileDisk : public TRandomAccessDisk {
 public:
  FileDisk(const std::string& path, int64_t blocks, int32_t block_size, TMessageObject* sink)
      : TRandomAccessDisk(path, sink), path_(path), blocks_(blocks), bs_(block_size) {
    fCaption = "image";
    init();
  }
  ~FileDisk() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void init() override {
    fBlockSize = bs_;
    fBlockCount = blocks_;
    fSize = blocks_ * bs_;
  }
  void Open(bool ro) override {
    TDisk::Open(ro);
    fd_ = ::open(path_.c_str(), ro ? O_RDONLY : O_RDWR);
    // A descriptor that refuses every write makes each large transfer fail,
    // so the loop falls back to single blocks.
    if (pump_fails) ro_fd_ = ::open(path_.c_str(), O_RDONLY);
  }
  void Close() override {
    ::close(fd_);
    fd_ = -1;
    if (ro_fd_ >= 0) ::close(ro_fd_);
    ro_fd_ = -1;
  }
  void ReadBlocks(void* b, int64_t count, int64_t first) override {
    if (::pread(fd_, b, static_cast<size_t>(count * bs_), first * bs_) != count * bs_) throw XReadFile("read", EIO);
  }
  void WriteBlocks(const void* b, int64_t count, int64_t first) override {
    ++single_writes;
    if (gone_at >= 0 && first >= gone_at) throw XNoDisk("gone", ENODEV);
    if (bad.count(first) != 0) throw XWriteFile("bad block", EIO);
    if (::pwrite(fd_, b, static_cast<size_t>(count * bs_), first * bs_) != count * bs_) throw XWriteFile("write", EIO);
  }
  int write_fd() const override { return pump_fails ? ro_fd_ : fd_; }
  int direct_fd() const override { return -1; }
  void Flush() override { ::fsync(fd_); }
  void DropCache() override {
    if (damage) damage(fd_);
  }
  std::function<void(int)> damage;
  bool pump_fails = false;
  std::set<int64_t> bad;     // blocks that fail however often they are written
  int64_t gone_at = -1;      // from this block on the device is gone
  int single_writes = 0;

 private:
  std::string path_;
  int64_t blocks_;
  int32_t bs_;
  int fd_ = -1;
  int ro_fd_ = -1;
};

class ScriptedSink : public TMessageObject {
 public:
  int Ask(uint8_t code, const std::string&, Buttons, DialogKind) override {
    asked.push_back(code);
    if (!answers.empty()) {
      const int a = answers.front();
      answers.pop_front();
      return a;
    }
    return answer;
  }
  std::deque<int> answers;
  void Progress() override {
    last = fProgress;
    ++calls;
    if (fProgress > high) high = fProgress;
  }
  std::vector<int> asked;
  int answer = mrNo;
  double last = 0, high = 0;
  int calls = 0;
};

method parsed(const std::string& text) {
  method m;
  EXPECT_FALSE(parse_method_text(text, "test.met", m).has_value());
  return m;
}

std::string make_image(const TempDir& dir, uint64_t bytes, uint8_t fill) {
  const std::string p = (dir.path / "disk.img").string();
  std::string data(bytes, static_cast<char>(fill));
  const int fd = ::open(p.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ::close(fd);
  return p;
}

std::string read_image(const std::string& p) {
  std::string out;
  const int fd = ::open(p.c_str(), O_RDONLY);
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

TEST(DiskWipeLoop, ChunkSizeFollowsTheBufferSettingAndTheBlockSize) {
  struct Case {
    int32_t buffer, block;
    int64_t chunk;
  } cases[] = {
      {0, 512, 1153},      // the whole transfer buffer
      {0, 4096, 144},
      {1024, 2048, 1},     // below one block: raised to one block
      {6 * 1024, 512, 12},
      {512 * 1024, 512, 1024},
      {100, 512, 1},
  };
  for (const Case& c : cases) {
    FileDisk d("/nonexistent", 1, c.block, nullptr);
    d.fBufferSize = c.buffer;
    EXPECT_EQ(d.chunk_blocks(), c.chunk) << c.buffer << " on " << c.block;
  }
}

TEST(DiskWipeLoop, EveryPassCoversEveryBlockAndTheLastPassIsOnTheMedium) {
  TempDir dir("vp-disk-loop");
  // 1000 blocks of 512 bytes with 6 KB chunks: the last chunk is short.
  const std::string img = make_image(dir, 1000 * 512, 0xAB);
  ScriptedSink sink;
  FileDisk d(img, 1000, 512, &sink);
  d.fBufferSize = 6 * 1024;
  method m = parsed("METHODNR=1\nNAME=Two\nHEXA=$55\nCHECK\nHEXA=$C3$3C\n");
  ASSERT_EQ(m.count, 3);
  d.WipeWithMethod(m, 0, 0, 0, "");
  const std::string bytes = read_image(img);
  ASSERT_EQ(bytes.size(), 1000u * 512);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t want = (i % 2 == 0) ? 0xC3 : 0x3C;
    if (static_cast<uint8_t>(bytes[i]) != want) FAIL() << "byte " << i;
  }
  EXPECT_TRUE(sink.asked.empty());
  EXPECT_EQ(d.fVerifyDifferences, 0u);
  // Progress runs over all three entries (the read-back counts) and ends at 1.
  EXPECT_DOUBLE_EQ(sink.high, 1.0);
  EXPECT_GT(sink.calls, 2);
}

TEST(DiskWipeLoop, AReadBackThatDiffersAsksAndNoEndsTheWipe) {
  struct Case {
    int answer;
    bool raises;
  } cases[] = {{mrNo, true}, {mrYes, false}};
  for (const Case& c : cases) {
    TempDir dir("vp-disk-loop");
    const std::string img = make_image(dir, 256 * 4096, 0x11);
    ScriptedSink sink;
    sink.answer = c.answer;
    FileDisk d(img, 256, 4096, &sink);
    // A random pass verified: only what was written can tell the read-back.
    method m = parsed("METHODNR=1\nNAME=R\nRAND=$00$FF\nCHECK\nHEXA=$00\n");
    // The medium loses block 200 between writing and reading back.
    d.damage = [](int fd) {
      std::string junk(4096, 'J');
      ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), 200 * 4096), 4096);
    };
    if (c.raises) {
      EXPECT_THROW(d.WipeWithMethod(m, 0, 0, 0, ""), XVerify);
    } else {
      d.WipeWithMethod(m, 0, 0, 0, "");
      // Yes goes on: the next pass was written.
      EXPECT_EQ(read_image(img), std::string(256 * 4096, '\0'));
    }
    EXPECT_EQ(sink.asked, std::vector<int>{kAskVerifyDiffers});
    EXPECT_GT(d.fVerifyDifferences, 0u);
    EXPECT_LE(d.fFirstDifference, 200u * 4096);
    EXPECT_GT(d.fFirstDifference + d.fVerifyDifferences, 200u * 4096);
  }
}

TEST(DiskWipeLoop, AFailedTransferIsRetriedBlockByBlockWithTheUsersAnswer) {
  struct Case {
    const char* name;
    std::deque<int> answers;
    bool raises;
    std::vector<int> asked;
    std::string kept;  // blocks 0..7 afterwards: Z wiped, O old data
  } cases[] = {
      // Ignore leaves exactly the failing block as it was.
      {"ignore", {mrIgnore}, false, {1}, "ZZZOZZZZ"},
      // Retry asks again about the same block; then ignore.
      {"retry then ignore", {mrRetry, mrRetry, mrIgnore}, false, {1, 1, 1}, "ZZZOZZZZ"},
      // Abort ends the wipe: the blocks after it stay unwritten.
      {"abort", {mrAbort}, true, {1}, "ZZZOOOOO"},
  };
  for (const Case& c : cases) {
    TempDir dir("vp-disk-loop");
    const std::string img = make_image(dir, 8 * 512, 'O');
    ScriptedSink sink;
    sink.answers = c.answers;
    FileDisk d(img, 8, 512, &sink);
    d.pump_fails = true;
    d.bad = {3};
    method m = method::make_default();
    if (c.raises) EXPECT_THROW(d.WipeWithMethod(m, 0, 0, 0, ""), XWriteFile) << c.name;
    else d.WipeWithMethod(m, 0, 0, 0, "");
    EXPECT_EQ(sink.asked, c.asked) << c.name;
    std::string kept;
    const std::string bytes = read_image(img);
    for (int b = 0; b < 8; ++b) kept += bytes[static_cast<std::size_t>(b) * 512] == '\0' ? 'Z' : 'O';
    EXPECT_EQ(kept, c.kept) << c.name;
    if (!c.raises) {
      EXPECT_EQ(d.fSkippedBlocks, std::vector<int64_t>{3}) << c.name;
    }
  }
}

TEST(DiskWipeLoop, ADeviceThatIsGoneEndsTheWipeWithoutAQuestionPerBlock) {
  TempDir dir("vp-disk-loop");
  const std::string img = make_image(dir, 4096 * 512, 'O');
  ScriptedSink sink;
  sink.answer = mrIgnore;  // as /W answers
  FileDisk d(img, 4096, 512, &sink);
  d.pump_fails = true;
  d.gone_at = 10;
  method m = method::make_default();
  EXPECT_THROW(d.WipeWithMethod(m, 0, 0, 0, ""), XNoDisk);
  EXPECT_TRUE(sink.asked.empty());
  EXPECT_EQ(d.single_writes, 11);
}

}  // namespace
}  // namespace vp::disk
