// SPDX-License-Identifier: GPL-3.0-or-later
// Which mounts the Erase for Good window offers: file systems of local
// devices mounted for writing, each device once, at its own root; never
// kernel or memory file systems, network shares, read-only or bind mounts.
#include <gtest/gtest.h>

#include "platform/local_volumes.h"

namespace vp::fs {
namespace {

MountEntry mount(uint64_t device, std::string point, std::string type, std::string source, bool ro = false,
                 std::string root = "/") {
  MountEntry m;
  m.device = device;
  m.mount_point = std::move(point);
  m.fs_type = std::move(type);
  m.source = std::move(source);
  m.read_only = ro;
  m.root = std::move(root);
  return m;
}

TEST(LocalVolumes, OnlyWritableLocalDevicesAreOfferedOnce) {
  const std::vector<MountEntry> table = {
      mount(1, "/proc", "proc", "proc"),
      mount(2, "/", "ext4", "/dev/nvme0n1p2"),
      mount(3, "/tmp", "tmpfs", "tmpfs"),
      mount(4, "/boot/efi", "vfat", "/dev/nvme0n1p1"),
      mount(5, "/snap/core/1", "squashfs", "/dev/loop3", true),
      mount(6, "/srv/share", "nfs4", "/dev/fake-nfs"),
      mount(7, "/mnt/cifs", "cifs", "//server/share"),
      mount(2, "/var/lib/bind", "ext4", "/dev/nvme0n1p2", false, "/srv/data"),
      mount(8, "/media/anna/USB STICK", "vfat", "/dev/sdb1"),
      mount(8, "/mnt/again", "vfat", "/dev/sdb1"),
      mount(9, "/media/anna/CD", "iso9660", "/dev/sr0", true),
      mount(10, "/var/lib/docker/overlay2/x/merged", "overlay", "overlay"),
  };
  std::vector<std::string> asked;
  const std::vector<LocalVolume> offered = offered_volumes(table, [&](const MountEntry& m) {
    asked.push_back(m.source);
    return DeviceFacts{m.device == 8 ? "USB STICK" : "", m.device == 8};
  });
  std::vector<std::string> points;
  for (const LocalVolume& v : offered) points.push_back(v.mount_point);
  EXPECT_EQ(points, (std::vector<std::string>{"/", "/boot/efi", "/media/anna/USB STICK"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"/dev/nvme0n1p2", "/dev/nvme0n1p1", "/dev/sdb1"}));
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_TRUE(offered[2].removable);
  EXPECT_EQ(offered[2].label, "USB STICK");
  EXPECT_FALSE(offered[0].removable);
  EXPECT_EQ(offered[0].fs_type, "ext4");
}

}  // namespace
}  // namespace vp::fs
