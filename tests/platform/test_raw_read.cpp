// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file raw reads: every byte once and in order, whatever the size
// against the block and the alignment, with direct reads where the file
// system gives them and cached ones (page cache dropped) where it does not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/raw_read.h"

namespace vp::fs {
namespace {

namespace sfs = std::filesystem;

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& parent) {
    std::string tmpl = parent + "/vp-rawread-XXXXXX";
    if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) sfs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  std::mt19937 rng(static_cast<unsigned>(n));
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

struct Read {
  int err = 0;
  std::string bytes;
  bool ordered = true;
};

Read read_all(const std::string& path, std::size_t block, bool* direct = nullptr) {
  Read r;
  RawReader reader;
  if ((r.err = reader.open(path)) != 0) return r;
  if (direct) *direct = reader.direct();
  r.err = reader.scan(
      [&r](uint64_t offset, const char* data, std::size_t length) {
        if (offset != r.bytes.size()) r.ordered = false;
        r.bytes.append(data, length);
        return true;
      },
      block);
  return r;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(RawReader, ReadsEveryByteOnceInOrderOnDiskAndOnTmpfs) {
  // /var/tmp lies on a disk file system, /dev/shm on tmpfs (which took
  // O_DIRECT only in recent kernels).
  for (const char* parent : {"/var/tmp", "/dev/shm"}) {
    ScratchFolder dir(parent);
    ASSERT_FALSE(dir.path().empty()) << parent;
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                             std::size_t{3 * 65536 + 17}, std::size_t{5 * 65536}}) {
      const std::string path = dir.path() + "/f" + std::to_string(size);
      const std::string want = pattern(size);
      write_file(path, want);
      bool direct = false;
      const Read r = read_all(path, 65536, &direct);
      ASSERT_EQ(r.err, 0) << parent << " size " << size;
      EXPECT_TRUE(r.ordered) << parent << " size " << size;
      EXPECT_EQ(r.bytes.size(), want.size()) << parent;
      EXPECT_TRUE(r.bytes == want) << parent << " size " << size;
    }
  }
}

// proc files refuse O_DIRECT at open: the reader falls back to cached reads
// and still gives every byte.
TEST(RawReader, FallsBackToCachedReadsWhereDirectReadsAreRefused) {
  bool direct = true;
  const Read r = read_all("/proc/version", 4096, &direct);
  ASSERT_EQ(r.err, 0);
  EXPECT_FALSE(direct);
  std::ifstream in("/proc/version", std::ios::binary);
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(r.bytes, want);
}

TEST(RawReader, StopsWhenTheCallerSaysSoAndReportsOpenErrors) {
  ScratchFolder dir("/var/tmp");
  const std::string path = dir.path() + "/f";
  write_file(path, pattern(10 * 4096));
  RawReader reader;
  ASSERT_EQ(reader.open(path), 0);
  EXPECT_EQ(reader.size(), 10u * 4096);
  int calls = 0;
  EXPECT_EQ(reader.scan([&calls](uint64_t, const char*, std::size_t) { return ++calls < 2; }, 4096), 0);
  EXPECT_EQ(calls, 2);

  RawReader missing;
  EXPECT_EQ(missing.open(dir.path() + "/none"), ENOENT);
  RawReader folder;
  EXPECT_EQ(folder.open(dir.path()), EISDIR);
}

}  // namespace
}  // namespace vp::fs
