// SPDX-License-Identifier: GPL-3.0-or-later
// Renames that must never replace another item, on FUSE file systems that
// refuse the kernel's no-replace flag (fusefat: no hard links either;
// ntfs-3g: hard links): a second thread creates the target name while the
// rename runs, at a random moment. Whatever the timing, the racer's file
// is never replaced, the renamed item is never lost, and no helper name is
// left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "fs_volume_fixture.h"
#include "platform/fs_handle.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates `path` with `text` only where no item has that name.
bool create_new(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

struct RenameCase {
  fstest::FsType fs;
  bool folder;
  // The file system offers a rename that cannot replace (hard links for a
  // file, a rename over an empty folder for a folder); else every rename is
  // refused with ENOTSUP and the caller reports the item.
  bool can_be_made_safe;
};

class RenameFuse : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenameFuse, RacingCreatorIsNeverReplacedAndNothingIsLost) {
  const RenameCase c = GetParam();
  fstest::LoopVolume vol(c.fs);
  if (std::string why = vol.create(); !why.empty()) GTEST_SKIP() << why;
  const std::string root = vol.mount_point();
  const int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);

  // The name already taken, without a race: refused, nothing touched.
  ASSERT_TRUE(create_new(root + "/TAKEN", "OTHER"));
  ASSERT_TRUE(create_new(root + "/SRC0", "MINE"));
  if (c.folder) {
    sfs::remove(root + "/SRC0");
    sfs::create_directory(root + "/SRC0");
    ASSERT_TRUE(create_new(root + "/SRC0/INSIDE", "MINE"));
  }
  EXPECT_EQ(fs::rename_no_replace(dir, "SRC0", "TAKEN"), EEXIST);
  EXPECT_EQ(read_text(root + "/TAKEN"), "OTHER");
  EXPECT_TRUE(sfs::exists(root + "/SRC0"));

  constexpr int kRounds = 60;
  std::atomic<int> go{-1};
  std::atomic<int> done{-1};
  std::atomic<bool> racer_won[kRounds] = {};
  std::thread racer([&] {
    std::mt19937 rng(7);
    for (int i = 0; i < kRounds; ++i) {
      while (go.load() < i) std::this_thread::yield();
      // Somewhere within the span a rename takes on a FUSE mount.
      const auto wait = std::chrono::microseconds(rng() % 400);
      const auto until = std::chrono::steady_clock::now() + wait;
      while (std::chrono::steady_clock::now() < until) {
      }
      racer_won[i] = create_new(root + "/DST" + std::to_string(i), "RACER" + std::to_string(i));
      done = i;
    }
  });

  int renamed = 0, refused = 0, unsafe = 0;
  for (int i = 0; i < kRounds; ++i) {
    const std::string n = std::to_string(i);
    const std::string src = "SRC" + n + "X", dst = "DST" + n;
    if (c.folder) {
      sfs::create_directory(root + "/" + src);
      ASSERT_TRUE(create_new(root + "/" + src + "/INSIDE", "MINE" + n));
    } else {
      ASSERT_TRUE(create_new(root + "/" + src, "MINE" + n));
    }
    go = i;
    const int err = fs::rename_no_replace(dir, src, dst);
    while (done.load() < i) std::this_thread::yield();
    const std::string mine = c.folder ? "/" + dst + "/INSIDE" : "/" + dst;
    if (racer_won[i]) {
      // The racer's file stands, and ours is still where it was.
      EXPECT_EQ(read_text(root + "/" + dst), "RACER" + n) << "round " << i << ": the racer's file was replaced";
      EXPECT_NE(err, 0) << "round " << i;
      EXPECT_TRUE(sfs::exists(root + "/" + src)) << "round " << i << ": the renamed item is lost";
    } else if (c.can_be_made_safe) {
      ASSERT_EQ(err, 0) << "round " << i << ": " << fs::error_message(err);
    } else {
      EXPECT_EQ(err, ENOTSUP) << "round " << i << ": " << fs::error_message(err);
    }
    if (err == 0) {
      ++renamed;
      EXPECT_EQ(read_text(root + mine), "MINE" + n) << "round " << i;
      EXPECT_FALSE(sfs::exists(root + "/" + src)) << "round " << i;
    } else if (err == EEXIST) {
      ++refused;
    } else {
      ++unsafe;
      EXPECT_EQ(err, ENOTSUP) << "round " << i << ": " << fs::error_message(err);
      EXPECT_TRUE(sfs::exists(root + "/" + src));
    }
  }
  racer.join();
  ::close(dir);
  // Only the names this test made: no placeholder or second link left.
  std::set<std::string> names;
  for (const auto& e : sfs::directory_iterator(root)) names.insert(e.path().filename().string());
  for (const std::string& name : names)
    EXPECT_TRUE(name == "TAKEN" || name.rfind("SRC", 0) == 0 || name.rfind("DST", 0) == 0 ||
                name == "lost+found" || name[0] == '$' || name[0] == '.')
        << "left behind: " << name;
  std::printf("%s %s: renamed %d, refused (target taken) %d, refused (cannot be made safe here) %d\n",
              fstest::fs_name(c.fs), c.folder ? "folder" : "file", renamed, refused, unsafe);
}

INSTANTIATE_TEST_SUITE_P(Fuse, RenameFuse,
                         ::testing::Values(RenameCase{fstest::FsType::kVfat, false, false},
                                           RenameCase{fstest::FsType::kVfat, true, false},
                                           RenameCase{fstest::FsType::kNtfs, false, true},
                                           RenameCase{fstest::FsType::kNtfs, true, true}),
                         [](const auto& info) {
                           return std::string(fstest::fs_name(info.param.fs)) + (info.param.folder ? "_folder" : "_file");
                         });

}  // namespace
}  // namespace vp
