// SPDX-License-Identifier: GPL-3.0-or-later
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
  std::string texts;  // what was reported, for a failure message
  void ReportError() override {
    ++errors;
    texts += operation_text + " [" + std::to_string(win_error) + "]; ";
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

// FAT and exFAT clusters far larger than a page (32 KiB to 1 MiB): a file's
// slack is covered up to the last byte of its last cluster, a file that
// fills its clusters has none, and a file outside the named folder keeps
// its slack.
struct LargeCluster {
  const char* name;
  FsType type;
  std::vector<std::string> mkfs;
  uint64_t cluster;
};

class SlackLargeClusters : public ::testing::TestWithParam<LargeCluster> {};

TEST_P(SlackLargeClusters, TheWholeLastClusterIsCovered) {
  const LargeCluster& c = GetParam();
  Image img(c.type, c.mkfs);
  const std::string why = img.create(64);
  if (!why.empty()) GTEST_SKIP() << c.name << ": " << why;
  std::error_code ec;
  for (const char* dir : {"other", "named/sub"})
    if (!ec) std::filesystem::create_directories(img / dir, ec);
  // fusefat, the only FAT driver some machines have, dies on 64 KiB clusters.
  if (ec) GTEST_SKIP() << c.name << ": the file system driver failed (" << ec.message() << ")";
  struct File {
    std::string rel;
    uint64_t size;
    std::string tag, marker, data;
  };
  // Tails of a few bytes (the tag must fit), of more than half a cluster,
  // and none; one file inside its first cluster.
  std::vector<File> files = {{"named/a.bin", c.cluster + 20, "VPBIGCLUSTER-A:", "VPBIGSLACK-A;", {}},
                             {"named/sub/b.bin", 2 * c.cluster + c.cluster / 2 + 1000, "VPBIGCLUSTER-B:", "VPBIGSLACK-B;", {}},
                             {"named/one.bin", 1000, "VPBIGCLUSTER-O:", "VPBIGSLACK-O;", {}},
                             {"named/full.bin", c.cluster * 2, "VPBIGCLUSTER-F:", "", {}},
                             {"other/c.bin", 5000, "VPBIGCLUSTER-C:", "VPBIGSLACK-C;", {}}};
  auto tail_of = [&](const File& f) { return f.size - (f.size - 1) / c.cluster * c.cluster; };
  unsigned seed = 11;
  for (File& f : files) {
    std::mt19937 g(seed++);
    f.data.resize(f.size);
    for (auto& ch : f.data) ch = static_cast<char>('a' + g() % 26);
    // The tag starts the last cluster, where the slack begins after the data.
    f.data.replace((f.size - 1) / c.cluster * c.cluster, f.tag.size(), f.tag);
    freetest::write_bytes(img / f.rel, f.data);
  }
  img.unmount();
  {
    const std::string raw = img.raw();
    for (const File& f : files) {
      const long long at = freetest::raw_find(raw, f.tag);
      ASSERT_GE(at, 0) << f.rel;
      if (tail_of(f) < c.cluster) {
        ASSERT_TRUE(img.write_raw(static_cast<uint64_t>(at) + tail_of(f), freetest::repeated(f.marker, c.cluster - tail_of(f))));
      }
    }
  }
  ASSERT_EQ(img.mount(), "");
  for (const File& f : files) ASSERT_EQ(freetest::read_bytes(img / f.rel), f.data) << f.rel;

  CountingSink sink;
  EraseRun run;
  run.sink = &sink;
  method m = method::make_default();
  FileSlackResult r = wipe_slack(run, img / "named", m);
  // fusefat refuses any write that lengthens a file still inside its first
  // cluster (EPERM): such a file must be reported, never counted as wiped.
  const bool one_refused = sink.texts.find(img / "named/one.bin") != std::string::npos;
  EXPECT_EQ(sink.errors, one_refused ? 1 : 0) << sink.texts;
  EXPECT_EQ(r.failed, one_refused ? 1u : 0u);
  EXPECT_EQ(r.wiped, one_refused ? 3u : 4u);
  EXPECT_EQ(r.bytes_written, (c.cluster - 20) + (c.cluster / 2 - 1000) + (one_refused ? 0 : c.cluster - 1000));
  for (const File& f : files) EXPECT_EQ(freetest::read_bytes(img / f.rel), f.data) << f.rel;
  img.unmount();
  const std::string raw = img.raw();
  for (const File& f : files) EXPECT_TRUE(freetest::raw_contains(raw, f.tag)) << f.rel;
  // Not a piece of the named files' slack is left, to the cluster's last
  // byte (a cut-off marker there would not be found whole).
  for (const File& f : files) {
    if (f.marker.empty() || f.rel.rfind("named/", 0) != 0) continue;
    if (one_refused && f.rel == "named/one.bin") {
      EXPECT_TRUE(freetest::raw_contains(raw, f.marker)) << "reported as not wiped, but its slack changed";
      continue;
    }
    EXPECT_FALSE(freetest::raw_contains(raw, f.marker)) << f.rel;
    const long long at = freetest::raw_find(raw, f.tag);
    ASSERT_GE(at, 0) << f.rel;
    const std::string planted = freetest::repeated(f.marker, c.cluster - tail_of(f));
    const std::string end_now = raw.substr(static_cast<size_t>(at) + c.cluster - 16, 16);
    EXPECT_NE(end_now, planted.substr(planted.size() - 16)) << f.rel << ": the end of the last cluster was not written";
  }
  EXPECT_TRUE(freetest::raw_contains(raw, freetest::repeated("VPBIGSLACK-C;", c.cluster - 5000)));
}

INSTANTIATE_TEST_SUITE_P(
    Clusters, SlackLargeClusters,
    ::testing::Values(LargeCluster{"vfat_32k", FsType::kVfat, {"-S", "512", "-s", "64"}, 32 << 10},
                      LargeCluster{"vfat_64k", FsType::kVfat, {"-S", "512", "-s", "128"}, 64 << 10},
                      LargeCluster{"exfat_256k", FsType::kExfat, {"-c", "256K"}, 256 << 10},
                      LargeCluster{"exfat_1m", FsType::kExfat, {"-c", "1M"}, 1 << 20}),
    [](const auto& info) { return std::string(info.param.name); });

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
