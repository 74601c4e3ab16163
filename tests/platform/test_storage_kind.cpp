// SPDX-License-Identifier: GPL-3.0-or-later
// Which volumes overwriting cannot reach in place, from fake sysfs trees
// (one per case: disks, partitions, device-mapper, loop devices) and one
// real loop device. A plain rotational disk must never raise the notice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../fs/fs_volume_fixture.h"
#include "platform/block_device.h"
#include "platform/drive_erase_caps.h"
#include "platform/storage_kind.h"

namespace vp::fs {
namespace {

namespace sfs = std::filesystem;

// A fake /sys: block devices under devices/, reached by dev/block/MAJ:MIN.
class FakeSys {
 public:
  FakeSys() {
    std::string tmpl = (sfs::temp_directory_path() / "vp-fakesys-XXXXXX").string();
    root_ = ::mkdtemp(tmpl.data());
    sfs::create_directories(root_ + "/dev/block");
  }
  ~FakeSys() {
    std::error_code ec;
    sfs::remove_all(root_, ec);
  }
  struct Disk {
    std::string name;
    unsigned major, minor;
    std::string rotational = "1";
    std::string discard_max = "0";
    std::string removable = "0";
    std::string bus = "virtual";  // the part of devices/ the disk hangs under
  };
  // A whole disk; returns its folder.
  std::string disk(const Disk& d) {
    const std::string dir = root_ + "/devices/" + d.bus + "/block/" + d.name;
    sfs::create_directories(dir + "/queue");
    sfs::create_directories(dir + "/slaves");
    put(dir + "/dev", std::to_string(d.major) + ":" + std::to_string(d.minor));
    put(dir + "/queue/rotational", d.rotational);
    put(dir + "/queue/discard_max_bytes", d.discard_max);
    put(dir + "/removable", d.removable);
    link_dev(d.major, d.minor, dir);
    return dir;
  }
  void partition(const std::string& disk_dir, const std::string& name, unsigned major, unsigned minor) {
    const std::string dir = disk_dir + "/" + name;
    sfs::create_directories(dir);
    put(dir + "/partition", "1");
    put(dir + "/dev", std::to_string(major) + ":" + std::to_string(minor));
    link_dev(major, minor, dir);
  }
  void dm(const std::string& dir, const std::string& dm_name, const std::vector<std::string>& slave_dirs) {
    sfs::create_directories(dir + "/dm");
    put(dir + "/dm/name", dm_name);
    for (const auto& s : slave_dirs) sfs::create_directory_symlink(s, dir + "/slaves/" + sfs::path(s).filename().string());
  }
  void loop(const std::string& dir, const std::string& backing) {
    sfs::create_directories(dir + "/loop");
    put(dir + "/loop/backing_file", backing);
  }
  const std::string& root() const { return root_; }

 private:
  static void put(const std::string& path, const std::string& text) { std::ofstream(path) << text << "\n"; }
  void link_dev(unsigned major, unsigned minor, const std::string& dir) {
    sfs::create_directory_symlink(dir, root_ + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
  }
  std::string root_;
};

std::string mount_line(unsigned major, unsigned minor, const std::string& point, const std::string& type,
                       const std::string& options) {
  return "30 1 " + std::to_string(major) + ":" + std::to_string(minor) + " / " + point + " rw,relatime - " + type +
         " /dev/x " + options + "\n";
}

struct Case {
  const char* what;
  NotInPlace why;
  std::string device;  // expected device name
  std::string image;   // expected backing file
};

TEST(StorageKind, FakeSysfsTreesGiveTheNoticeOnlyWhereOverwritingIsNotInPlace) {
  FakeSys sys;
  // Rotational disk sda, partitions sda1 (8:1) and sda2 (8:2); no discards.
  const std::string sda = sys.disk({"sda", 8, 0, "1", "0"});
  sys.partition(sda, "sda1", 8, 1);
  sys.partition(sda, "sda2", 8, 2);
  // Rotational disk sdb that takes discards (a SAN or thin virtual disk).
  const std::string sdb = sys.disk({"sdb", 8, 16, "1", "4294966784"});
  sys.partition(sdb, "sdb1", 8, 17);
  // NVMe flash with a partition, a virtio disk reporting rotational 0.
  const std::string nvme = sys.disk({"nvme0n1", 259, 0, "0", "2199023255040"});
  sys.partition(nvme, "nvme0n1p2", 259, 2);
  sys.disk({"vdb", 254, 16, "0", "0"});
  // dm-crypt over the flash partition; dm-crypt over the rotational sda2.
  const std::string crypt_ssd = sys.disk({"dm-0", 253, 0, "1", "0"});
  sys.dm(crypt_ssd, "luks-ssd", {nvme + "/nvme0n1p2"});
  const std::string crypt_hdd = sys.disk({"dm-1", 253, 1, "1", "0"});
  sys.dm(crypt_hdd, "luks-hdd", {sda + "/sda2"});
  // An LVM thin volume on its pool (whose data lies on sda).
  const std::string pool = sys.disk({"dm-2", 253, 2, "1", "0"});
  sys.dm(pool, "vg-pool-tpool", {sda + "/sda2"});
  const std::string thin = sys.disk({"dm-3", 253, 3, "1", "0"});
  sys.dm(thin, "vg-thinvol", {pool});
  // Loop devices: images on sda1 (ext4), on the flash and on btrfs (sdb1).
  sys.loop(sys.disk({"loop0", 7, 0, "1", "0"}), "/hdd/plain.img");
  sys.loop(sys.disk({"loop1", 7, 1, "1", "0"}), "/ssd/flash.img (deleted)");
  sys.loop(sys.disk({"loop2", 7, 2, "1", "0"}), "/cow/cow.img");

  StorageSources src;
  src.sys_root = sys.root();
  src.mountinfo = mount_line(8, 1, "/hdd", "ext4", "rw") + mount_line(8, 2, "/data", "ext4", "rw,discard") +
                  mount_line(8, 17, "/cow", "btrfs", "rw,space_cache=v2") +
                  mount_line(259, 2, "/ssd", "ext4", "rw") + mount_line(253, 1, "/crypt", "ext4", "rw,discard");
  const std::map<std::string, uint64_t> backing_devices = {
      {"/hdd/plain.img", makedev(8, 1)}, {"/ssd/flash.img", makedev(259, 2)}, {"/cow/cow.img", makedev(8, 17)}};
  src.device_of = [&](const std::string& path, uint64_t& dev) {
    auto it = backing_devices.find(path);
    if (it == backing_devices.end()) return ENOENT;
    dev = it->second;
    return 0;
  };

  const std::vector<std::pair<uint64_t, Case>> cases = {
      {makedev(8, 1), {"partition of a rotational disk", NotInPlace::kNone, "", ""}},
      {makedev(8, 0), {"whole rotational disk", NotInPlace::kNone, "", ""}},
      {makedev(8, 2), {"discard mount, device without discards", NotInPlace::kNone, "", ""}},
      {makedev(8, 17), {"device with discards, mount without", NotInPlace::kNone, "", ""}},
      {makedev(253, 1), {"dm-crypt on a rotational disk, discard mount", NotInPlace::kNone, "", ""}},
      {makedev(259, 2), {"flash partition", NotInPlace::kNonRotational, "nvme0n1", ""}},
      {makedev(254, 16), {"virtio disk reporting rotational 0", NotInPlace::kNonRotational, "vdb", ""}},
      {makedev(253, 0), {"dm-crypt on flash", NotInPlace::kNonRotational, "nvme0n1", ""}},
      {makedev(253, 3), {"thin volume", NotInPlace::kThinVolume, "vg-thinvol", ""}},
      {makedev(7, 0), {"loop image on a rotational disk", NotInPlace::kNone, "", ""}},
      {makedev(7, 1), {"loop image on flash (file since deleted)", NotInPlace::kNonRotational, "nvme0n1", "/ssd/flash.img"}},
      {makedev(7, 2), {"loop image on btrfs", NotInPlace::kImageOnCow, "btrfs", "/cow/cow.img"}},
      {makedev(42, 7), {"device sysfs does not know", NotInPlace::kNone, "", ""}},
  };
  for (const auto& [dev, c] : cases) {
    const StorageFinding f = overwrite_in_place(dev, src);
    EXPECT_EQ(f.why, c.why) << c.what;
    EXPECT_EQ(f.device, c.device) << c.what;
    EXPECT_EQ(f.image, c.image) << c.what;
  }
  // Discards on: the same sdb partition mounted with "discard".
  src.mountinfo += mount_line(8, 17, "/cow2", "ext4", "rw,discard");
  EXPECT_EQ(overwrite_in_place(makedev(8, 17), src).why, NotInPlace::kDiscard);
}

// Whether a mounted volume's device can be taken out, from its device
// numbers: the disk's removable flag (a partition asks its disk) or a place
// behind USB, which many USB disks that call themselves fixed have.
TEST(BlockDeviceByNumber, RemovableByTheDiskOrItsPlaceBehindUsb) {
  FakeSys sys;
  const std::string sda = sys.disk({"sda", 8, 0, "1", "0", "0", "pci0000:00/0000:00:17.0/ata1/host0"});
  sys.partition(sda, "sda1", 8, 1);
  const std::string sdb = sys.disk({"sdb", 8, 16, "1", "0", "0", "pci0000:00/0000:00:14.0/usb2/2-1/host6"});
  sys.partition(sdb, "sdb1", 8, 17);
  const std::string sdc = sys.disk({"sdc", 8, 32, "1", "0", "1", "pci0000:00/0000:00:17.0/ata2/host1"});
  sys.partition(sdc, "sdc1", 8, 33);
  struct Row {
    unsigned major, minor;
    const char* name;
    bool removable;
  } rows[] = {{8, 0, "sda", false}, {8, 1, "sda1", false}, {8, 16, "sdb", true},
              {8, 17, "sdb1", true}, {8, 32, "sdc", true},  {8, 33, "sdc1", true}};
  for (const Row& row : rows) {
    const std::optional<BlockDeviceRecord> r = block_device_record(row.major, row.minor, sys.root());
    ASSERT_TRUE(r) << row.name;
    EXPECT_EQ(r->name, row.name);
    EXPECT_EQ(r->path, std::string("/dev/") + row.name);
    EXPECT_EQ(removable_media(*r), row.removable) << row.name;
  }
  EXPECT_FALSE(block_device_record(42, 7, sys.root()));
}

// A real loop device: it is judged by the device its backing file lies
// on, and names the image when that device raises the notice.
TEST(StorageKind, RealLoopDeviceIsJudgedByItsBackingFile) {
  if (::geteuid() != 0 || ::access("/dev/loop-control", F_OK) != 0) GTEST_SKIP() << "needs root and loop devices";
  std::string tmpl = "/var/tmp/vp-storage-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const std::string image = tmpl + "/image";
  {
    std::ofstream(image).close();
    sfs::resize_file(image, 8u << 20);
  }
  std::string dev;
  fstest::run_tool({"losetup", "-f", "--show", image}, &dev);
  while (!dev.empty() && (dev.back() == '\n' || dev.back() == ' ')) dev.pop_back();
  if (dev.empty()) {
    sfs::remove_all(tmpl);
    GTEST_SKIP() << "losetup could not attach";
  }
  struct stat loop_st {}, image_st {};
  ASSERT_EQ(::stat(dev.c_str(), &loop_st), 0);
  ASSERT_EQ(::stat(image.c_str(), &image_st), 0);
  const StorageFinding via_loop = overwrite_in_place(loop_st.st_rdev);
  const StorageFinding host = overwrite_in_place(image_st.st_dev);
  fstest::run_tool({"losetup", "-d", dev});
  sfs::remove_all(tmpl);
  EXPECT_EQ(via_loop.why, host.why);
  EXPECT_EQ(via_loop.device, host.device);
  EXPECT_EQ(via_loop.image, host.why == NotInPlace::kNone ? "" : image);
  std::printf("loop %s on %s: finding %d device \"%s\"\n", dev.c_str(), image.c_str(), static_cast<int>(via_loop.why),
              via_loop.device.c_str());
}

// The kind of storage the disk wiper names for each device, from where the
// device sits in the device tree and what it reports.
TEST(StorageKindOfDevice, FromTheDeviceTreeAndTheDrive) {
  struct Case {
    const char* path;
    const char* disk;
    bool rotational;
    const char* vendor;
    const char* model;
    bool loop;
    StorageKind want;
  } cases[] = {
      {"/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "sda", true, "ATA",
       "ST2000DM008-2FR1", false, StorageKind::rotational},
      {"/sys/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sdb/sdb1", "sdb", false, "ATA",
       "Samsung SSD 870", false, StorageKind::solid_state},
      {"/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1/nvme0n1p2", "nvme0n1", false, "", "",
       false, StorageKind::nvme},
      // A rotational disk in a USB case is still behind the bridge.
      {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdc", "sdc", true,
       "WD", "Elements 25A2", false, StorageKind::usb},
      {"/sys/devices/platform/soc/fe340000.mmc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", "mmcblk0", false, "", "", false,
       StorageKind::memory_card},
      {"/sys/devices/pci0000:00/0000:00:04.0/virtio1/block/vda", "vda", true, "", "", false,
       StorageKind::virtual_disk},
      {"/sys/devices/pci0000:00/0000:00:01.1/ata1/host0/target0:0:0/0:0:0:0/block/sda", "sda", true, "ATA",
       "QEMU HARDDISK", false, StorageKind::virtual_disk},
      {"/sys/devices/virtual/block/loop3", "loop3", false, "", "", true, StorageKind::loop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(classify_storage(c.path, c.disk, c.rotational, c.vendor, c.model, c.loop), c.want);
  }
  EXPECT_STREQ(storage_kind_name(StorageKind::solid_state), "ssd");
  // The machine's own loop devices come out as such.
  for (const BlockDeviceRecord& r : enumerate_block_devices())
    if (r.loop) {
      EXPECT_EQ(r.kind, StorageKind::loop) << r.name;
    }
}

// The drive's own erase commands read from identify data as drives send it.
TEST(DriveEraseCaps, ReadFromNvmeAndAtaIdentifyData) {
  {
    std::array<uint8_t, 4096> id{};
    id[256] = 0x0A;  // OACS: Format NVM, namespace management
    id[524] = 0x04;  // FNA: crypto erase with a secure erase
    id[328] = 0x03;  // SANICAP: crypto erase, block erase
    id[516] = 0x00;  // NN: 256 namespaces at most
    id[517] = 0x01;
    DriveEraseCaps c;
    read_nvme_identify(id.data(), c);
    EXPECT_EQ(drive_erase_names(c),
              (std::vector<std::string>{"nvme-sanitize-crypto", "nvme-sanitize-block", "nvme-format-crypto"}));
    EXPECT_EQ(c.namespaces_max, 256u);
    EXPECT_TRUE(c.namespace_management);
    EXPECT_FALSE(c.format_all_namespaces);
    id[524] = 0x06;  // FNA: and the secure erase reaches every namespace
    DriveEraseCaps all;
    read_nvme_identify(id.data(), all);
    EXPECT_TRUE(all.format_all_namespaces);
    id.fill(0);
    DriveEraseCaps none;
    read_nvme_identify(id.data(), none);
    EXPECT_TRUE(none.queried);
    EXPECT_TRUE(drive_erase_names(none).empty());
  }
  struct Case {
    const char* what;
    uint16_t w59, w82, w128;
    std::vector<std::string> names;
    bool frozen, locked;
  } cases[] = {
      {"sanitize block and overwrite, security frozen", 0xD000 | 0x0100, 0x0002, 0x0029,
       {"ata-sanitize-block", "ata-sanitize-overwrite", "ata-security-erase-enhanced"}, true, false},
      {"crypto bit without the sanitize feature counts for nothing", 0x2000, 0x0000, 0x0000, {}, false, false},
      {"security locked", 0x0000, 0x0002, 0x0007, {"ata-security-erase"}, false, true},
      {"word 82 all ones is not reported", 0x0000, 0xFFFF, 0x0008, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<uint16_t, 256> w{};
    w[59] = c.w59;
    w[82] = c.w82;
    w[128] = c.w128;
    DriveEraseCaps caps;
    read_ata_identify(w, caps);
    EXPECT_EQ(drive_erase_names(caps), c.names);
    EXPECT_EQ(caps.security_frozen, c.frozen);
    EXPECT_EQ(caps.security_locked, c.locked);
  }
  // A loop device has no drive to ask; what is asked of it says so.
  for (const BlockDeviceRecord& r : enumerate_block_devices())
    if (r.loop) {
      const DriveEraseCaps c = drive_erase_caps(r);
      EXPECT_FALSE(c.queried) << r.name;
      EXPECT_FALSE(c.not_queried.empty()) << r.name;
      break;
    }
}

}  // namespace
}  // namespace vp::fs
