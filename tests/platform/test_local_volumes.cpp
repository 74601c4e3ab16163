// SPDX-License-Identifier: GPL-3.0-or-later
// Which mounts the Erase for Good window offers: file systems of local
// devices mounted for writing, each device once, at its own root; never
// kernel or memory file systems, network shares, read-only or bind mounts.
#include <gtest/gtest.h>

#include "platform/fs_volume.h"
#include "platform/local_volumes.h"

namespace vp::fs {
namespace {

// Fills only the fields the offer filter and the parser tests look at; root defaults to "/", so an
// entry counts as a whole file system unless a subfolder root is passed, as the bind mount below
// does.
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
  // Only devices 2 at "/", 4 and the first mount of 8 are expected through. nfs4 is dropped even
  // with a source under /dev, so the type decides. Device 2 is dropped again for its root
  // /srv/data, device 8 at /mnt/again for being seen already, and squashfs and iso9660 for being
  // read-only.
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
  // Records each source it is asked about and reports a label and removable only for device 8, so
  // the assertions below can tell whose facts reached which volume.
  const std::vector<LocalVolume> offered = offered_volumes(table, [&](const MountEntry& m) {
    asked.push_back(m.source);
    return DeviceFacts{m.device == 8 ? "USB STICK" : "", m.device == 8};
  });
  std::vector<std::string> points;
  for (const LocalVolume& v : offered) points.push_back(v.mount_point);
  EXPECT_EQ(points, (std::vector<std::string>{"/", "/boot/efi", "/media/anna/USB STICK"}));
  // The lookup is made only for entries that pass every filter, once each and in table order; no
  // call is made for the nfs source or the repeated /dev/sdb1.
  EXPECT_EQ(asked, (std::vector<std::string>{"/dev/nvme0n1p2", "/dev/nvme0n1p1", "/dev/sdb1"}));
  // Asserted before offered[2] is indexed, so a short result fails here instead of reading past
  // the end.
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_TRUE(offered[2].removable);
  EXPECT_EQ(offered[2].label, "USB STICK");
  EXPECT_FALSE(offered[0].removable);
  EXPECT_EQ(offered[0].fs_type, "ext4");
}

// A mount is read-only by its own "ro" or its file system's; an option that
// merely names "ro" inside its value is not one.
TEST(MountInfo, ReadOnlyFromTheMountOrTheFileSystemOptions) {
  struct Case {
    const char* name;
    const char* line;
    bool read_only;
  };
  // Each line holds mount id, parent id, major:minor, root, mount point, mount options, optional
  // fields, "-", type, source, then super options. Read-only must come from an exact "ro" in
  // either option list; errors=remount-ro only contains the letters.
  const Case cases[] = {
      {"writable", "29 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw", false},
      {"ro mount", "30 29 8:17 / /media/stick ro,nosuid,nodev shared:7 - vfat /dev/sdb1 rw,fmask=0022", true},
      {"ro file system", "31 29 7:3 / /snap/core/1 rw,nodev master:2 - squashfs /dev/loop3 ro", true},
      {"ro without optional fields", "32 29 8:33 / /backup rw,relatime - ext4 /dev/sdc1 ro,errors=continue", true},
      {"errors=remount-ro", "33 29 8:2 / /home rw,relatime shared:5 - ext4 /dev/sda2 rw,errors=remount-ro", false},
      {"ro as the last mount option", "34 29 8:3 / /srv nosuid,ro - xfs /dev/sda3 rw,attr2", true},
  };
  for (const Case& c : cases) {
    // A trailing newline is added so each case is parsed as one complete mountinfo line.
    const std::vector<MountEntry> m = parse_mountinfo(std::string(c.line) + "\n");
    ASSERT_EQ(m.size(), 1u) << c.name;
    EXPECT_EQ(m[0].read_only, c.read_only) << c.name;
  }
  // Two lines must give two entries in input order, with the first field (30) as mount_id.
  const std::vector<MountEntry> both = parse_mountinfo(std::string(cases[0].line) + "\n" + cases[1].line + "\n");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].mount_id, 30u);
  EXPECT_EQ(both[1].mount_point, "/media/stick");
  EXPECT_EQ(both[1].fs_type, "vfat");
  EXPECT_EQ(both[1].source, "/dev/sdb1");
  EXPECT_TRUE(both[1].read_only);
  EXPECT_FALSE(both[0].read_only);
}

}  // namespace
}  // namespace vp::fs
