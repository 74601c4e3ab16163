// SPDX-License-Identifier: GPL-3.0-or-later
// The queries on real volumes: FAT and NTFS loop images as the Windows
// volumes a user mounts here, and a walk that meets another mount.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fs/fs_volume_fixture.h"
#include "helperlib/ads_finder.h"
#include "helperlib/drives.h"
#include "helperlib/find_file.h"
#include "helperlib/info2.h"
#include "helperlib/recycle_bins.h"
#include "platform/wall_clock.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using namespace std::string_literals;
using fstest::FsType;
using fstest::LoopVolume;

// Creates the parent folders first, so a write such as RECYCLED/INFO2 on a freshly made volume
// does not fail for want of its folder.
void put(const std::string& path, const std::string& bytes) {
  sfs::create_directories(sfs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The match is on the exact mount point string, so a drive mounted below or above the volume's
// point does not count.
bool listed(const std::vector<helper::Drive>& drives, const std::string& mount_point) {
  return std::any_of(drives.begin(), drives.end(), [&](const helper::Drive& d) { return d.mount_point == mount_point; });
}

// Writes v little-endian into four bytes starting at `at`; the caller must already have sized s so
// that at + 4 fits. For example, put32(s, 0, 4) sets s[0..3] to 04 00 00 00.
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A vfat loop volume must be offered as a usable drive but left out of stream_drives, and the
// INFO2 bin on it must be found and aged.
TEST(Volumes, FatIsADriveButNotAStreamDriveAndItsInfo2BinWorks) {
  LoopVolume vol(FsType::kVfat);
  const std::string why = vol.create(32);
  if (!why.empty()) GTEST_SKIP() << "vfat: " << why;
  const auto drives = helper::usable_drives();
  ASSERT_TRUE(listed(drives, vol.mount_point()));
  EXPECT_FALSE(listed(helper::stream_drives(drives), vol.mount_point()));

  // A RECYCLED bin with one record of 20 days ago and one of today.
  std::string index(20, '\0');
  // The 20-byte header gets 4 at offset 0 and the record length 280 at offset 12, matching the
  // 280-byte records built below.
  put32(index, 0, 4);
  put32(index, 12, 280);
  const int64_t now = local_wall_seconds_now();
  for (int n : {1, 2}) {
    std::string r(280, '\0');
    const std::string path = n == 1 ? "C:\\old.doc" : "C:\\new.doc";
    r.replace(0, path.size(), path);
    // The record number goes at offset 260; record 2 is the one expected to survive the age cut.
    put32(r, 260, static_cast<uint32_t>(n));
    // Unix seconds become a Windows FILETIME: 100 ns ticks counted from 1601, hence the 10^7
    // factor and the 1601-to-1970 offset. Record 1 is backdated by 20 × 86400 = 1,728,000 seconds.
    const uint64_t ft = static_cast<uint64_t>(now - (n == 1 ? 20 : 0) * 86400) * 10000000ull + 116444736000000000ull;
    // The eight FILETIME bytes are stored little-endian at offset 268.
    for (int i = 0; i < 8; ++i) r[268 + static_cast<size_t>(i)] = static_cast<char>((ft >> (8 * i)) & 0xFF);
    index += r;
  }
  put(vol / "RECYCLED/INFO2", index);
  put(vol / "RECYCLED/De1.doc", "old");
  helper::BinSources src;
  src.windows_roots = {{vol.mount_point(), false}};
  // recycle_dirs answers with NUL-terminated paths, here exactly one.
  EXPECT_EQ(helper::recycle_dirs(src), vol / "RECYCLED" + "\0"s);
  EXPECT_EQ(helper::recycle_folders_for_wiping(src), vol / "RECYCLED");
  const std::string bin = vol / "RECYCLED";
  // With a 5-day limit only the 20-day-old record qualifies. The answer lists the backup of the
  // index (info2.000) and the removed file De1.doc, each preceded by "1".
  EXPECT_EQ(helper::remove_older_than(bin, "5", now), "1\0"s + bin + "/info2.000\0"s + "1\0"s + bin + "/De1.doc\0"s);
  helper::Info2File kept;
  // The file is read back as lowercase "info2" although it was written as INFO2; vfat looks names
  // up case-insensitively, so both names reach the same file.
  std::ifstream in(vol / "RECYCLED/info2", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(helper::read_info2(bytes, kept));
  ASSERT_EQ(kept.records.size(), 1u);
  // Only today's record, number 2, remains in the rewritten index.
  EXPECT_EQ(kept.records[0].number, 2);
}

// An NTFS loop volume counts as a stream drive, and its $Recycle.Bin holds one folder per SID,
// each of which must be offered for wiping.
TEST(Volumes, NtfsBinsAndStreams) {
  LoopVolume vol(FsType::kNtfs);
  const std::string why = vol.create(32);
  if (!why.empty()) GTEST_SKIP() << "ntfs: " << why;
  const auto drives = helper::usable_drives();
  ASSERT_TRUE(listed(drives, vol.mount_point()));
  EXPECT_TRUE(listed(helper::stream_drives(drives), vol.mount_point()));

  put(vol / "$Recycle.Bin/S-1-5-21-7/$RX1.txt", "r");
  put(vol / "$Recycle.Bin/S-1-5-21-7/$IX1.txt", "i");
  put(vol / "$Recycle.Bin/S-1-5-21-8/$RX2", "r");
  helper::BinSources src;
  src.windows_roots = {{vol.mount_point(), true}};
  // Both SID folders sit under one $Recycle.Bin, so recycle_dirs names only that single directory.
  EXPECT_EQ(helper::recycle_dirs(src), vol / "$Recycle.Bin" + "\0"s);
  const std::string folders = helper::recycle_folders_for_wiping(src);
  EXPECT_NE(folders.find(vol / "$Recycle.Bin/S-1-5-21-7"), std::string::npos) << folders;
  EXPECT_NE(folders.find(vol / "$Recycle.Bin/S-1-5-21-8"), std::string::npos) << folders;

  // ntfs-3g shows named streams as user attributes.
  put(vol / "docs/plain.txt", "plain");
  put(vol / "docs/streamed.txt", "main data");
  // Stores the stream as an extended attribute; 14 is the length of "[ZoneTransfer]".
  ASSERT_EQ(::setxattr((vol / "docs/streamed.txt").c_str(), "user.Zone.Identifier", "[ZoneTransfer]", 14, 0), 0);
  int32_t count = 0;
  std::string names;
  if (!helper::alternate_streams_of(vol / "docs/streamed.txt", count, names))
    GTEST_SKIP() << "the stream lister (libbackup.so) is not loaded in this test program";
  EXPECT_EQ(count, 1);
  // The reported stream name comes back without the "user." attribute prefix.
  EXPECT_EQ(names, "Zone.Identifier");
  // Searching the whole mount must find streamed.txt alone; plain.txt has no attribute and is not
  // reported.
  auto found = helper::search_stream_files({vol.mount_point()}, {});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, vol / "docs/streamed.txt");
  EXPECT_FALSE(found[0].checked);
}

// An ext4 volume is bind-mounted inside a temporary folder, so a walk started above it meets a
// different file system part way down.
TEST(Volumes, FindStaysOnItsFileSystem) {
  LoopVolume vol(FsType::kExt4);
  const std::string why = vol.create(32);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  put(vol / "top/marker-outside.txt", "x");
  sfs::create_directories(vol / "top/inner");
  test_support::TempDir tmp("vp-dll-find-mount");
  sfs::create_directories(tmp.path / "mnt");
  put((tmp.path / "here.txt").string(), "x");
  // The bind mount needs privileges; the test asserts that it succeeds rather than skipping when
  // it fails.
  ASSERT_EQ(::mount(vol.mount_point().c_str(), (tmp.path / "mnt").c_str(), nullptr, MS_BIND, nullptr), 0);
  // The walk from tmp does not descend into mnt, so the marker that lies on the other file system
  // is not found.
  EXPECT_EQ(helper::find_first_in("marker-*", {tmp.path.string()}, {}), "");
  // The same walk does find a file on its own file system, which shows that the empty answer above
  // comes from the boundary and not from a search that failed.
  EXPECT_EQ(helper::find_first_in("here.*", {tmp.path.string()}, {}), (tmp.path / "here.txt").string());
  // Named as the start, the mount is searched.
  EXPECT_EQ(helper::find_first_in("marker-*", {(tmp.path / "mnt").string()}, {}),
            (tmp.path / "mnt/top/marker-outside.txt").string());
  ::umount2((tmp.path / "mnt").c_str(), 0);
}

}  // namespace
}  // namespace vp
