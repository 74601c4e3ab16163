// File slack on real file systems: markers planted in the raw image beyond
// the end of a file's data, inside its last cluster, are gone after the
// slack wipe; the file reads back unchanged, and a file outside the named
// folder keeps every byte, its slack included.
#include <gtest/gtest.h>

#include <random>

#include "free_image.h"
#include "wipe/erase_run.h"
#include "wipe/file_slack.h"
#include "wipe/method.h"

namespace vp {
namespace {

using freetest::FsType;
using freetest::Image;
using freetest::kCluster;

struct Planted {
  std::string rel;     // path below the mount point
  uint64_t size;
  std::string tag;     // starts the file's last cluster
  std::string marker;  // planted in the slack
  std::string data;
};

std::string content(uint64_t size, const std::string& tag, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>('a' + g() % 26);
  s.replace(size / kCluster * kCluster, tag.size(), tag);
  return s;
}

// Counts the errors reported and skips past each.
class CountingSink : public PurgoMsg {
 public:
  int errors = 0;
  void ReportError() override {
    ++errors;
    decision = kDecisionIgnore;
  }
};

class SlackForensic : public ::testing::TestWithParam<FsType> {};

TEST_P(SlackForensic, MarkersBeyondTheEndAreGoneAndFilesReadBackUnchanged) {
  Image img(GetParam());
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << fstest::fs_name(GetParam()) << ": " << why;
  std::vector<Planted> files = {
      {"named/a.bin", 10000, "VPLASTCLUSTER-A:", "VPSLACKMARK-A;", {}},
      {"named/sub/b.bin", 5000, "VPLASTCLUSTER-B:", "VPSLACKMARK-B;", {}},
      {"other/c.bin", 6000, "VPLASTCLUSTER-C:", "VPSLACKMARK-C;", {}},
  };
  unsigned seed = 7;
  for (auto& f : files) {
    f.data = content(f.size, f.tag, seed++);
    freetest::write_bytes(img / f.rel, f.data);
  }
  img.unmount();
  {
    const std::string raw = img.raw();
    for (const auto& f : files) {
      const long long at = freetest::raw_find(raw, f.tag);
      ASSERT_GE(at, 0) << f.rel;
      const uint64_t tail = f.size % kCluster;
      ASSERT_TRUE(img.write_raw(static_cast<uint64_t>(at) + tail, freetest::repeated(f.marker, kCluster - tail)));
    }
  }
  ASSERT_EQ(img.mount(), "");
  for (const auto& f : files) ASSERT_EQ(freetest::read_bytes(img / f.rel), f.data) << f.rel;

  CountingSink sink;
  EraseRun run;
  run.sink = &sink;
  method m = method::make_default();
  FileSlackResult r = wipe_slack(run, img / "named", m);
  EXPECT_TRUE(r.completed());
  EXPECT_EQ(sink.errors, 0);
  EXPECT_EQ(r.wiped, 2u);
  EXPECT_EQ(r.bytes_written, (kCluster - 10000 % kCluster) + (kCluster - 5000 % kCluster));
  for (const auto& f : files) EXPECT_EQ(freetest::read_bytes(img / f.rel), f.data) << f.rel;

  img.unmount();
  const std::string raw = img.raw();
  for (const auto& f : files) EXPECT_TRUE(freetest::raw_contains(raw, f.tag)) << f.rel;
  EXPECT_FALSE(freetest::raw_contains(raw, "VPSLACKMARK-A;")) << fstest::fs_name(GetParam());
  EXPECT_FALSE(freetest::raw_contains(raw, "VPSLACKMARK-B;")) << fstest::fs_name(GetParam());
  // Not named: left alone, slack and all.
  EXPECT_TRUE(freetest::raw_contains(raw, freetest::repeated("VPSLACKMARK-C;", kCluster - 6000 % kCluster)));
  ASSERT_EQ(img.mount(), "");
  for (const auto& f : files) EXPECT_EQ(freetest::read_bytes(img / f.rel), f.data) << f.rel;
}

INSTANTIATE_TEST_SUITE_P(FileSystems, SlackForensic, ::testing::Values(FsType::kExt4, FsType::kVfat, FsType::kNtfs, FsType::kExfat),
                         [](const auto& info) { return std::string(fstest::fs_name(info.param)); });

// Files kept inside the inode (ext4 inline data) count as system files by
// default; with the setting on they get the record treatment: grown byte by
// byte until they leave the record, then cut back, contents unchanged.
TEST(SlackInline, InlineFilesAreLeftByDefaultAndKeepTheirBytesWhenWiped) {
  Image img(FsType::kExt4, {"-O", "inline_data", "-I", "256"});
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string small = "a small note kept inside its inode";
  freetest::write_bytes(img / "t/note.txt", small);
  ::sync();
  CountingSink sink;
  EraseRun run;
  run.sink = &sink;
  method m = method::make_default();
  FileSlackResult r = wipe_slack(run, img / "t", m);
  EXPECT_EQ(r.skipped, 1u);
  EXPECT_EQ(r.bytes_written, 0u);
  FileSlackOptions all;
  all.wipe_system_files = true;
  r = wipe_slack(run, img / "t", m, all);
  EXPECT_EQ(r.wiped, 1u);
  EXPECT_EQ(sink.errors, 0);
  EXPECT_GT(r.bytes_written, 0u);      // grown until it left the inode
  EXPECT_LE(r.bytes_written, 4096u);   // never past one record's worth
  EXPECT_EQ(freetest::read_bytes(img / "t/note.txt"), small);
}

}  // namespace
}  // namespace vp
