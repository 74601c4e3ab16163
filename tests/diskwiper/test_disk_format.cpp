// SPDX-License-Identifier: GPL-3.0-or-later
// Formatting after a wipe: the fixed table of formatters and the diskette
// boot sector.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../fs/fs_volume_fixture.h"
#include "../support/temp_dir.h"
#include "diskwiper/disk_exceptions.h"
#include "diskwiper/format.h"

namespace vp::disk {
namespace {

TEST(DiskFormat, EachFileSystemMapsToItsToolWithAnArgumentList) {
  struct Case {
    const char* fs;
    const char* label;
    int32_t cluster;
    const char* tool;
    std::vector<std::string> args;
  } cases[] = {
      {"FAT12", "", 0, "mkfs.fat", {"-F", "12"}},
      {"FAT32", "BACKUP", 4096, "mkfs.fat", {"-F", "32", "-s", "8", "-n", "BACKUP"}},
      {"vfat", "", 0, "mkfs.fat", {}},
      {"NTFS", "", 0, "mkfs.ntfs", {"-f", "-F"}},
      {"ntfs", "D", 4096, "mkfs.ntfs", {"-f", "-F", "-c", "4096", "-L", "D"}},
      {"exfat", "", 0, "mkfs.exfat", {}},
      {"ext4", "", 0, "mkfs.ext4", {"-q", "-F"}},
      // A label is one argument whatever it holds: no shell sees it.
      {"ext4", "a b;rm -rf /", 0, "mkfs.ext4", {"-q", "-F", "-L", "a b;rm -rf /"}},
  };
  for (const Case& c : cases) {
    const auto cmd = format_command(c.fs, c.label, c.cluster);
    ASSERT_TRUE(cmd) << c.fs;
    EXPECT_EQ(cmd->tool, c.tool) << c.fs;
    EXPECT_EQ(cmd->args, c.args) << c.fs;
  }
  for (const char* none : {"RAW", "Unknown", "", "btrfs", "swap"}) EXPECT_FALSE(format_command(none, "", 0)) << none;
  EXPECT_EQ(format_fs_name(0, "vfat"), "vfat");
  EXPECT_EQ(format_fs_name(3, "ext4"), "FAT32");
  EXPECT_EQ(format_fs_name(4, "vfat"), "NTFS");
}

TEST(DiskFormat, TheDisketteBootSectorIsAValidFat12BootSector) {
  const std::array<uint8_t, 512> b = floppy_boot_sector(0x12345678);
  const uint8_t head[] = {0xEB, 0x3C, 0x90, 'M', 'S', 'D', 'O', 'S', '5', '.', '0',
                          0x00, 0x02,  // 512 bytes per sector
                          0x01,        // sector per cluster
                          0x01, 0x00,  // reserved
                          0x02,        // FATs
                          0xE0, 0x00,  // 224 root entries
                          0x40, 0x0B,  // 2880 sectors
                          0xF0,        // media
                          0x09, 0x00,  // sectors per FAT
                          0x12, 0x00,  // sectors per track
                          0x02, 0x00,  // heads
                          0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x29, 0x78, 0x56, 0x34, 0x12,
                          'N', 'O', ' ', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' ', 'F', 'A', 'T', '1', '2', ' ', ' ', ' '};
  ASSERT_EQ(sizeof head, 62u);
  for (std::size_t i = 0; i < sizeof head; ++i) EXPECT_EQ(b[i], head[i]) << "offset " << i;
  EXPECT_EQ(b[510], 0x55);
  EXPECT_EQ(b[511], 0xAA);
  // The boot code's message pointer (mov si, 7C78h) reaches the text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[0x78 + 2]), 16), "Non-system disk.");

  // On a 1.44 MB image the file system probe takes it for FAT12.
  if (!fstest::have_tool("blkid")) GTEST_SKIP() << "blkid not installed";
  test_support::TempDir dir("vp-disk-floppy");
  const std::string img = (dir.path / "floppy.img").string();
  {
    std::ofstream f(img, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), 512);
    // Empty FATs start with the media byte, as a formatter leaves them.
    for (int fat = 0; fat < 2; ++fat) {
      const char start[3] = {'\xF0', '\xFF', '\xFF'};
      f.write(start, 3);
      f.write(std::string(9 * 512 - 3, '\0').data(), 9 * 512 - 3);
    }
    f.write(std::string((2880 - 19) * 512, '\0').data(), (2880 - 19) * 512);
  }
  std::string out;
  ASSERT_EQ(fstest::run_tool({"blkid", "-p", "-o", "export", img}, &out), 0);
  EXPECT_NE(out.find("TYPE=vfat"), std::string::npos) << out;
  EXPECT_NE(out.find("VERSION=FAT12"), std::string::npos) << out;
}

TEST(DiskFormat, TheDisplayLivesWhileTheToolRunsAndAnAbortEndsTheTool) {
  test_support::TempDir dir("vp-disk-fmtrun");
  const std::string done = (dir.path / "tool-finished").string();
  // A stand-in formatter that takes a while and then leaves a file; the
  // "device" is the last argument, as for the real tools.
  const FormatCommand slow{"sh", {"-c", "sleep 1; echo > \"$0\""}};
  int calls = 0;
  run_format(slow, done, [&calls] { ++calls; });
  EXPECT_GE(calls, 2) << "progress while the tool ran";
  ASSERT_TRUE(std::filesystem::exists(done));
  std::filesystem::remove(done);

  calls = 0;
  EXPECT_THROW(run_format(slow, done, [&calls] {
                 ++calls;
                 throw XAbort("stopped", 0);
               }),
               XAbort);
  EXPECT_EQ(calls, 1);
  // The tool was ended, not left to finish on a device the run gave up.
  ::sleep(2);
  EXPECT_FALSE(std::filesystem::exists(done));

  EXPECT_THROW(run_format(FormatCommand{"sh", {"-c", "exit 3"}}, "x"), XFormatError);
}

}  // namespace
}  // namespace vp::disk
