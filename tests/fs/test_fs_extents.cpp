// SPDX-License-Identifier: GPL-3.0-or-later
// Extents of erased files on real file systems: ext4 overwrites in place
// and the log stays quiet (and no marker survives); btrfs copies on write,
// shares reflinked data and stores compressed data encoded, and the log
// says so for each file, while a nodatacow file is written in place. A reflinked copy's erase must leave the original,
// which the job did not name, intact.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/texts.h"
#include "fs_volume_fixture.h"
#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "wipe/erase_file.h"
#include "wipe/erase_run.h"
#include "wipe/method.h"
#include "wipe/wipe_texts.h"

namespace vp {
namespace {

using fstest::filled;
using fstest::read_file;
using fstest::write_file;

using fstest::run_tool;

class Lines : public EraseLogLines {
 public:
  std::vector<std::string> all;
  void item(const std::string& l) override { all.push_back(l); }
  void error(const std::string& l) override { all.push_back("E:" + l); }
  bool has_key(const char* key) const {
    const std::string t = silent_text(key);
    for (const auto& l : all)
      if (l.rfind(t, 0) == 0) return true;
    return false;
  }
  std::string dump() const {
    std::string s;
    for (const auto& l : all) s += l + "\n";
    return s;
  }
};

// Erases `dir`/`name` with one pass of zeros, as a file target does.
FileOutcome erase(const std::string& dir, const std::string& name, Lines& log) {
  EraseRun run;
  run.log = &log;
  fs::Fd folder;
  if (fs::open_folder(dir, folder) != 0) return FileOutcome::kNotErased;
  method m = method::make_default();
  return erase_one_file(run, folder.get(), name, dir + "/" + name, m, true, fs::FsKind::kOther);
}

std::vector<fs::Extent> extents_of(const std::string& path) {
  std::vector<fs::Extent> out;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return out;
  fs::file_extents(fd, out);
  ::close(fd);
  return out;
}

bool any_unsafe(const std::vector<fs::Extent>& list) {
  for (const auto& e : list)
    if (e.unsafe) return true;
  return false;
}

TEST(FsExtents, Ext4OverwritesInPlaceWithoutANoteAndLeavesNoMarker) {
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  std::string why = vol.create();
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  const std::string marker = "VPEXT4-INPLACE-7f3a91|";
  write_file(vol / "plain.bin", filled(marker, 300000));
  write_file(vol / "small.txt", filled(marker, 100));
  {
    // A hole in the middle (filled by the passes) and space allocated
    // ahead but never written (its extent is split and joined again as the
    // passes write it): neither moves old data.
    int fd = ::open((vol / "sparse.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const std::string part = filled(marker, 8192);
    ASSERT_EQ(::pwrite(fd, part.data(), part.size(), 0), static_cast<ssize_t>(part.size()));
    ASSERT_EQ(::pwrite(fd, part.data(), part.size(), 1 << 20), static_cast<ssize_t>(part.size()));
    ::close(fd);
    fd = ::open((vol / "ahead.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fallocate(fd, 0, 0, 256 << 10), 0);
    ASSERT_EQ(::pwrite(fd, part.data(), part.size(), 4096), static_cast<ssize_t>(part.size()));
    ::close(fd);
  }
  ::sync();
  auto before = extents_of(vol / "plain.bin");
  ASSERT_FALSE(before.empty());
  EXPECT_FALSE(any_unsafe(before));

  for (const char* name : {"plain.bin", "small.txt", "sparse.bin", "ahead.bin"}) {
    Lines log;
    EXPECT_EQ(erase(vol.mount_point(), name, log), FileOutcome::kErased) << log.dump();
    EXPECT_TRUE(log.has_key("ERASE_LOGOK")) << log.dump();
    for (const char* key : {"ERASE_EXTENTSCOW", "ERASE_EXTENTSMOVED", "ERASE_EXTENTSSHARED"})
      EXPECT_FALSE(log.has_key(key)) << name << ": " << log.dump();
  }
  vol.unmount();
  EXPECT_FALSE(fstest::raw_contains(vol.raw(), marker));
}

// Sets a file-attribute flag (nodatacow, compression) on an empty file;
// false where the file system refuses it.
bool set_flag(const std::string& path, unsigned flag) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  unsigned flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags |= flag;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

TEST(FsExtents, BtrfsNamesCopyOnWriteMovedSharedAndEncodedData) {
  fstest::LoopVolume vol(fstest::FsType::kBtrfs);
  std::string why = vol.create(160);
  if (!why.empty()) GTEST_SKIP() << "btrfs: " << why;
  // Random-looking data does not compress; repeated text does.
  std::string incompressible(200000, '\0');
  uint64_t x = 0x9e3779b97f4a7c15ull;
  for (auto& c : incompressible) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = static_cast<char>(x);
  }
  const std::string original = filled("VPBTRFS-ORIGINAL|", 150000);

  write_file(vol / "plain.bin", incompressible);
  write_file(vol / "original.bin", original);
  ::sync();
  ASSERT_EQ(run_tool({"cp", "--reflink=always", vol / "original.bin", vol / "copy.bin"}), 0)
      << "cp --reflink=always failed on btrfs";
  write_file(vol / "nocow.bin", "");
  const bool nocow = set_flag(vol / "nocow.bin", FS_NOCOW_FL);
  if (nocow) write_file(vol / "nocow.bin", incompressible);
  write_file(vol / "packed.txt", "");
  const bool packed = set_flag(vol / "packed.txt", FS_COMPR_FL);
  if (packed) write_file(vol / "packed.txt", filled("VPBTRFS-PACKED|", 400000));
  ::sync();

  {
    fs::Fd fd;
    ASSERT_EQ(::access((vol / "copy.bin").c_str(), F_OK), 0);
    EXPECT_TRUE(any_unsafe(extents_of(vol / "copy.bin"))) << "a reflinked copy shares its extents";
    EXPECT_FALSE(any_unsafe(extents_of(vol / "plain.bin")));
    int raw = ::open((vol / "plain.bin").c_str(), O_RDONLY);
    ASSERT_GE(raw, 0);
    fd.reset(raw);
    EXPECT_TRUE(fs::volume_of(fd.get()).copy_on_write);
  }

  struct Case {
    const char* name;
    bool run;
    bool cow;
    bool moved;
    bool shared;
  };
  const std::vector<Case> cases = {
      {"plain.bin", true, true, true, false},     // every pass goes to new blocks
      {"copy.bin", true, true, true, true},       // shared with original.bin
      {"nocow.bin", nocow, false, false, false},  // written in place: a plain success
      {"packed.txt", packed, true, true, true},   // stored compressed (encoded)
  };
  for (const auto& c : cases) {
    if (!c.run) {
      std::cout << "[ NOTE ] " << c.name << ": the flag could not be set, case not run\n";
      continue;
    }
    Lines log;
    EXPECT_EQ(erase(vol.mount_point(), c.name, log), FileOutcome::kErased) << c.name << "\n" << log.dump();
    EXPECT_EQ(log.has_key("ERASE_EXTENTSCOW"), c.cow) << c.name << "\n" << log.dump();
    EXPECT_EQ(log.has_key("ERASE_EXTENTSMOVED"), c.moved) << c.name << "\n" << log.dump();
    EXPECT_EQ(log.has_key("ERASE_EXTENTSSHARED"), c.shared) << c.name << "\n" << log.dump();
    // The notes come before the outcome and carry the path; the outcome
    // says whether copies of the old data may remain.
    ASSERT_GE(log.all.size(), 2u);
    const bool copies = c.cow || c.moved || c.shared;
    EXPECT_EQ(log.all.back(), copies ? wipe_text("WIPE_ERASEDCOPIES") : silent_text("ERASE_LOGOK"));
    if (copies) {
      EXPECT_NE(log.all[1].find(vol / c.name), std::string::npos) << log.dump();
    }
    EXPECT_FALSE(std::filesystem::exists(vol / c.name));
  }
  // The copy shared its blocks with a file the job did not name: that file
  // keeps every byte.
  EXPECT_EQ(read_file(vol / "original.bin"), original);
}

}  // namespace
}  // namespace vp
