// SPDX-License-Identifier: GPL-3.0-or-later
// Masks given to purgo on a real volume with a bind mount below the mask's
// folder: the mount shows a folder (or a file) of the same file system from
// elsewhere, so only the mount tells it apart. The expansion never enters
// it, the run is refused whole with the mount point named, and the raw image
// still holds the marker of the file outside.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../fs/fs_volume_fixture.h"
#include "app/erase_list.h"
#include "purgo_run.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;
using test::PurgoSandbox;

// Bound on construction, unbound when the case ends.
class BindMount {
 public:
  BindMount(const std::string& from, const std::string& to) : to_(to) {
    ok_ = ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~BindMount() {
    if (ok_) ::umount2(to_.c_str(), 0);
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string to_;
  bool ok_ = false;
};

struct MaskCase {
  const char* name;
  bool file_bound;  // a file is bound onto a name in the folder, else a folder into it
  bool list_row;    // the mask is a row of a list file (/A), else an argument (/B)
  bool flat;        // "-" mask: the folder itself only
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class PurgoMaskMounts : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PurgoMaskMounts, NeverExpandThroughABindMount) {
  const MaskCase& c = GetParam();
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  const std::string why = vol.create(32);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;

  const std::string marker = "VP-MASK-OUTSIDE-must-stay|";
  const std::string secret = fstest::filled(marker, 64 << 10);
  sfs::create_directories(vol / "outside");
  sfs::create_directories(vol / "dir/sub");
  fstest::write_file(vol / "outside/secret.tmp", secret);
  fstest::write_file(vol / "dir/mine.tmp", "mine");
  fstest::write_file(vol / "dir/sub/deep.tmp", "deep");
  std::string point;
  if (c.file_bound) {
    point = vol / "dir/bound.tmp";
    fstest::write_file(point, "");
  } else {
    point = vol / "dir/sub/bound";
    sfs::create_directories(point);
  }
  BindMount bind(c.file_bound ? vol / "outside/secret.tmp" : vol / "outside", point);
  if (!bind.ok()) GTEST_SKIP() << "bind mount failed: " << point;

  PurgoSandbox box;
  const std::string mask = std::string(c.flat ? "-" : "") + vol / "dir/*.tmp";
  std::vector<std::string> args;
  if (c.list_row) {
    const sfs::path list = box.dir.path / "list.txt";
    test::write_file(list, vol / "dir/mine.tmp" + "\n" + mask + "\n");
    args = {"/A" + list.string()};
  } else {
    args = {"/B", mask};
  }
  const auto r = box.run(args);
  // Refused whole, the mount point named; nothing at all was erased.
  EXPECT_EQ(r.code, 20) << r.output;
  EXPECT_NE(r.output.find("mount point below its folder: " + point), std::string::npos)
      << r.output;
  EXPECT_TRUE(box.scripts().empty());
  EXPECT_TRUE(sfs::exists(vol / "dir/mine.tmp"));
  EXPECT_EQ(fstest::read_file(vol / "outside/secret.tmp"), secret);
  // Forensic: the file outside is on the disk, whole, after the unmount.
  ::umount2(point.c_str(), 0);
  vol.unmount();
  EXPECT_NE(fstest::raw_find(vol.raw(), secret.substr(0, 4096)), -1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PurgoMaskMounts,
                         ::testing::Values(MaskCase{"FolderBoundInASubfolder", false, false, false},
                                           MaskCase{"FileBoundOntoAMatchingName", true, false, false},
                                           MaskCase{"FileBoundFlatMask", true, false, true},
                                           MaskCase{"FolderBoundListRow", false, true, false},
                                           MaskCase{"FileBoundListRow", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The list itself, without purgo around it: the mount point is on the
// exception list, the files of the folder are rows, nothing from outside is.
TEST(PurgoMaskMounts, TheListNamesTheMountPointAndNothingBehindIt) {
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  const std::string why = vol.create(32);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  sfs::create_directories(vol / "outside");
  sfs::create_directories(vol / "dir/bound");
  fstest::write_file(vol / "outside/secret.tmp", "S");
  fstest::write_file(vol / "dir/mine.tmp", "M");
  BindMount bind(vol / "outside", vol / "dir/bound");
  if (!bind.ok()) GTEST_SKIP() << "bind mount failed";
  EraseList l;
  l.add_by_mask(vol / "dir/*.tmp");
  ASSERT_EQ(l.entries().size(), 1u);
  EXPECT_EQ(l.entries()[0].full_path, vol / "dir/mine.tmp");
  ASSERT_EQ(l.exceptions().size(), 1u);
  EXPECT_EQ(l.exceptions()[0].path, vol / "dir/bound");
  EXPECT_EQ(l.exceptions()[0].reason, AddRefusal::mount_point);
  // A mask that does not descend never meets it.
  EraseList flat;
  flat.add_by_mask("-" + vol / "dir/*.tmp");
  EXPECT_EQ(flat.entries().size(), 1u);
  EXPECT_TRUE(flat.exceptions().empty());
}

}  // namespace
}  // namespace vp::purgo
