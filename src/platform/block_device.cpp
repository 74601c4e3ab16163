// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/block_device.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/fs_volume.h"
#include "platform/sys_calls.h"

namespace vp::fs {

namespace sfs = std::filesystem;

// Only the first line is read, with spaces, CR and LF trimmed from the end and spaces from the
// front, so " 512\n" gives "512"; an unreadable file leaves it empty.
std::string sysfs_value(const std::string& path) {
  std::ifstream in(path);
  std::string s;
  std::getline(in, s);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

namespace {

std::string read_line(const sfs::path& p) { return sysfs_value(p.string()); }

// `fallback` comes back for an empty or unreadable attribute or one that does not start with a
// number; text after the number is ignored, so "1 2" reads as 1.
uint64_t read_number(const sfs::path& p, uint64_t fallback = 0) {
  const std::string s = read_line(p);
  if (s.empty()) return fallback;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  if (errno != 0 || end == s.c_str()) return fallback;
  return v;
}

// A "dev" attribute such as "8:17" gives major 8 and minor 17; text without both numbers is false
// and leaves the outputs untouched.
bool parse_devno(const std::string& s, uint32_t& major, uint32_t& minor) {
  unsigned a = 0, b = 0;
  if (std::sscanf(s.c_str(), "%u:%u", &a, &b) != 2) return false;
  major = a;
  minor = b;
  return true;
}

// True at the first entry found; a missing or unreadable directory counts as empty.
bool dir_has_entries(const sfs::path& p) {
  std::error_code ec;
  for (sfs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) return true;
  return false;
}

}  // namespace

namespace {

// The record of one device from its sysfs directory; false when it is not
// a device (no "dev" numbers).
bool read_record(const sfs::path& entry, BlockDeviceRecord& r) {
  // The entry is a link into the device tree (by name or by numbers); its
  // target's parent is the whole disk for a partition.
  std::error_code e2;
  // Every later attribute is read below this resolved directory, so name, numbers and size come
  // from one device.
  const sfs::path real = sfs::canonical(entry, e2);
  if (e2) return false;
  r.name = real.filename().string();
  r.path = "/dev/" + r.name;
  if (!parse_devno(read_line(real / "dev"), r.major, r.minor)) return false;
  // Only a partition's directory has a "partition" attribute; its queue, removable and device
  // attributes belong to the whole disk, one level up.
  r.partition = sfs::exists(real / "partition");
  sfs::path disk_dir = real;
  if (r.partition) {
    disk_dir = real.parent_path();
    r.parent = disk_dir.filename().string();
    r.partition_number = static_cast<uint32_t>(read_number(real / "partition"));
    // sysfs counts start and size in 512-byte units whatever the logical sector size, so a start
    // of 2048 gives an offset of 1048576 bytes.
    r.start_offset = read_number(real / "start") * 512;
  }
  r.size = read_number(real / "size") * 512;
  // 512 is assumed when the disk's queue attributes cannot be read.
  r.logical_block = static_cast<uint32_t>(read_number(disk_dir / "queue" / "logical_block_size", 512));
  r.physical_block = static_cast<uint32_t>(read_number(disk_dir / "queue" / "physical_block_size", 512));
  r.removable = read_number(disk_dir / "removable") == 1;
  r.rotational = read_number(disk_dir / "queue" / "rotational") == 1;
  r.read_only = read_number(real / "ro") == 1;
  // A partition of a loop device counts as loop through its parent's name.
  r.loop = r.name.rfind("loop", 0) == 0 || r.parent.rfind("loop", 0) == 0;
  r.optical = r.name.rfind("sr", 0) == 0 || read_number(disk_dir / "device" / "type", 0) == 5;
  r.has_holders = dir_has_entries(real / "holders");
  r.model = read_line(disk_dir / "device" / "model");
  r.serial = read_line(disk_dir / "device" / "serial");
  // When device/serial is empty or missing, the disk directory's own serial attribute is tried.
  if (r.serial.empty()) r.serial = read_line(disk_dir / "serial");
  // Only a whole loop device's backing file is read; its partitions leave loop_backing empty.
  if (r.loop && !r.partition) r.loop_backing = read_line(real / "loop" / "backing_file");
  // The whole disk's name is passed, so a partition is classified as its disk.
  r.kind = classify_storage(real.string(), r.partition ? r.parent : r.name, r.rotational,
                            read_line(disk_dir / "device" / "vendor"), r.model, r.loop);
  return true;
}

}  // namespace

const char* storage_kind_name(StorageKind k) {
  switch (k) {
    case StorageKind::rotational: return "rotational";
    case StorageKind::solid_state: return "ssd";
    case StorageKind::nvme: return "nvme";
    case StorageKind::usb: return "usb";
    case StorageKind::memory_card: return "memory card";
    case StorageKind::loop: return "loop";
    case StorageKind::virtual_disk: return "virtual";
    case StorageKind::optical: return "optical";
    case StorageKind::unknown: break;
  }
  return "unknown";
}

bool is_flash(StorageKind k) {
  return k == StorageKind::solid_state || k == StorageKind::nvme || k == StorageKind::usb ||
         k == StorageKind::memory_card;
}

// The tests run in order and the first match wins. An sr drive behind USB stays optical, while a
// rotational sdb behind a USB bridge is usb, not rotational. nvme is decided by name before the
// USB path test.
StorageKind classify_storage(const std::string& device_path, const std::string& disk_name, bool rotational,
                             const std::string& vendor, const std::string& model, bool loop) {
  auto starts = [&disk_name](const char* p) { return disk_name.rfind(p, 0) == 0; };
  auto has = [](const std::string& text, const char* what) { return text.find(what) != std::string::npos; };
  if (loop || starts("loop")) return StorageKind::loop;
  if (starts("nvme")) return StorageKind::nvme;
  // A recorder erases its discs itself, behind a USB bridge too.
  if (starts("sr")) return StorageKind::optical;
  // A USB bridge: whatever sits behind it, the commands go through the
  // bridge, and many do not pass a drive's own erase through.
  if (has(device_path, "/usb")) return StorageKind::usb;
  if (starts("mmcblk")) return StorageKind::memory_card;
  const std::string who = vendor + " " + model;
  // A virtio path, an xvd name, or vendor and model text naming a hypervisor marks a virtual disk.
  if (has(device_path, "/virtio") || starts("xvd") || has(who, "QEMU") || has(who, "VBOX") || has(who, "VMware") ||
      has(who, "Virtual disk") || has(who, "Msft"))
    return StorageKind::virtual_disk;
  // Only a device that none of the tests above claims is judged by the rotational flag.
  return rotational ? StorageKind::rotational : StorageKind::solid_state;
}

std::vector<BlockDeviceRecord> enumerate_block_devices(const std::string& sysfs) {
  std::vector<BlockDeviceRecord> out;
  const sfs::path cls = sfs::path(sysfs) / "class" / "block";
  std::error_code ec;
  // Entries that cannot be read are left out; a directory error ends the listing with what was
  // read so far.
  for (sfs::directory_iterator it(cls, ec), end; !ec && it != end; it.increment(ec)) {
    BlockDeviceRecord r;
    if (read_record(it->path(), r)) out.push_back(std::move(r));
  }
  // Whole disks in name order, each followed by its partitions.
  std::sort(out.begin(), out.end(), [](const BlockDeviceRecord& a, const BlockDeviceRecord& b) {
    // Disks compare as strings, so "nvme0n1" sorts before "sda" and "sda" before "sdb".
    const std::string& da = a.partition ? a.parent : a.name;
    const std::string& db = b.partition ? b.parent : b.name;
    if (da != db) return da < db;
    // Within one disk the whole disk comes first, then its partitions by number, so sda2 precedes
    // sda10.
    if (a.partition != b.partition) return !a.partition;
    return a.partition_number < b.partition_number;
  });
  return out;
}

std::optional<BlockDeviceRecord> block_device_record(const std::string& name, const std::string& sysfs) {
  BlockDeviceRecord r;
  // Only a plain kernel name is accepted: a slash, "." or ".." would lead the path out of
  // class/block.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  if (!read_record(sfs::path(sysfs) / "class" / "block" / name, r)) return std::nullopt;
  return r;
}

// The dev/block link is named "major:minor", so major 8 and minor 1 look up dev/block/8:1 and
// resolve to the same directory as the name lookup.
std::optional<BlockDeviceRecord> block_device_record(uint32_t major, uint32_t minor, const std::string& sysfs) {
  BlockDeviceRecord r;
  if (!read_record(sfs::path(sysfs) / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor)), r))
    return std::nullopt;
  return r;
}

bool removable_media(const BlockDeviceRecord& r) { return r.removable || r.kind == StorageKind::usb; }

std::vector<BlockDeviceRecord> partitions_of(const std::string& disk, const std::string& sysfs) {
  std::vector<BlockDeviceRecord> out;
  std::error_code ec;
  // The disk's canonical directory is needed because partitions are its subdirectories, not
  // entries of class/block.
  const sfs::path real = sfs::canonical(sfs::path(sysfs) / "class" / "block" / disk, ec);
  if (ec) return out;
  // A disk's partitions are the directories beside its own files that say
  // they are one.
  for (sfs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    // Other subdirectories such as queue or holders lack a "partition" file and are skipped; the
    // result keeps directory order.
    if (!sfs::exists(it->path() / "partition", e2)) continue;
    BlockDeviceRecord r;
    if (read_record(it->path(), r)) out.push_back(std::move(r));
  }
  return out;
}

DeviceLabel probe_device_label(const std::string& path) {
  DeviceLabel d;
  blkid_probe pr = blkid_new_probe_from_filename(path.c_str());
  if (pr == nullptr) return d;
  blkid_probe_enable_superblocks(pr, 1);
  blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
  // Only a result of 0 from the safe probe fills the fields, so no match, an ambiguous match or an
  // error leave them empty; the probe is freed either way.
  if (blkid_do_safeprobe(pr) == 0) {
    const char* v = nullptr;
    if (blkid_probe_lookup_value(pr, "TYPE", &v, nullptr) == 0 && v) d.fs_type = v;
    if (blkid_probe_lookup_value(pr, "LABEL", &v, nullptr) == 0 && v) d.label = v;
    if (blkid_probe_lookup_value(pr, "UUID", &v, nullptr) == 0 && v) d.uuid = v;
  }
  blkid_free_probe(pr);
  return d;
}

int extended_partition_logicals(const std::string& disk_path, uint32_t number, bool& extended,
                                std::vector<uint32_t>& logicals) {
  extended = false;
  logicals.clear();
  blkid_probe pr = blkid_new_probe_from_filename(disk_path.c_str());
  // EIO is reported when the failed probe left errno at 0.
  if (pr == nullptr) return errno != 0 ? errno : EIO;
  // Superblock probing is switched off because only the partition table is wanted.
  blkid_probe_enable_superblocks(pr, 0);
  blkid_probe_enable_partitions(pr, 1);
  blkid_probe_set_partitions_flags(pr, BLKID_PARTS_ENTRY_DETAILS);
  if (blkid_partlist list = blkid_probe_get_partitions(pr)) {
    const int n = blkid_partlist_numof_partitions(list);
    blkid_partition ext = nullptr;
    for (int i = 0; i < n; ++i) {
      blkid_partition p = blkid_partlist_get_partition(list, i);
      if (p != nullptr && blkid_partition_get_partno(p) == static_cast<int>(number) && blkid_partition_is_extended(p))
        ext = p;
    }
    if (ext != nullptr) {
      extended = true;
      const blkid_loff_t start = blkid_partition_get_start(ext), end = start + blkid_partition_get_size(ext);
      for (int i = 0; i < n; ++i) {
        blkid_partition p = blkid_partlist_get_partition(list, i);
        if (p == nullptr || p == ext) continue;
        const blkid_loff_t at = blkid_partition_get_start(p);
        // A partition counts as logical when libblkid marks it so, or when its start lies in the
        // extended partition's half-open range. An extended partition at 2048 of size 1000 takes
        // starts 2048 to 3047.
        if (blkid_partition_is_logical(p) || (at >= start && at < end))
          logicals.push_back(static_cast<uint32_t>(blkid_partition_get_partno(p)));
      }
    }
  }
  // No table found is no error: the disk then has no extended partition.
  blkid_free_probe(pr);
  return 0;
}

DevicePathInfo inspect_device_path(const std::string& path) {
  DevicePathInfo info;
  struct stat lst {};
  // Fields fill in order, and the first failure returns what is known. A dangling link gives
  // exists and was_link true, with resolved empty.
  if (::lstat(path.c_str(), &lst) != 0) return info;
  info.exists = true;
  info.was_link = S_ISLNK(lst.st_mode);
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) == nullptr) return info;
  info.resolved = buf;
  struct stat st {};
  if (::stat(buf, &st) != 0) return info;
  info.block_device = S_ISBLK(st.st_mode);
  if (info.block_device) {
    info.major = ::major(st.st_rdev);
    info.minor = ::minor(st.st_rdev);
  }
  return info;
}

namespace {

// The device a mount stands on: its st_dev for kernel file systems, the
// block device named as its source for FUSE block mounts (whose st_dev is
// an anonymous number).
bool mount_device(const MountEntry& m, DevNo& out) {
  // A source naming a block device path wins. Otherwise st_dev is used, and a major of 0, an
  // anonymous device, means there is no device.
  if (!m.source.empty() && m.source[0] == '/') {
    struct stat st {};
    if (::stat(m.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
      out = {::major(st.st_rdev), ::minor(st.st_rdev)};
      return true;
    }
  }
  if (::major(m.device) == 0) return false;
  out = {::major(m.device), ::minor(m.device)};
  return true;
}

// Adds the device and everything below it: the slaves of a dm or md
// device, and for a partition the whole disk.
void add_with_lower(const std::string& sysfs, DevNo d, std::vector<DevNo>& out, int depth = 0) {
  // A device already listed is skipped, so a disk under several system partitions is added once. A
  // depth above 16 stops the descent.
  if (depth > 16 || std::find(out.begin(), out.end(), d) != out.end()) return;
  out.push_back(d);
  std::error_code ec;
  const sfs::path dev = sfs::canonical(sfs::path(sysfs) / "dev" / "block" /
                                           (std::to_string(d.major) + ":" + std::to_string(d.minor)),
                                       ec);
  if (ec) return;
  auto add_dir = [&](const sfs::path& p) {
    DevNo n;
    if (parse_devno(read_line(p / "dev"), n.major, n.minor)) add_with_lower(sysfs, n, out, depth + 1);
  };
  // A partition adds its whole disk, read from the parent directory's dev attribute.
  if (sfs::exists(dev / "partition")) add_dir(dev.parent_path());
  // The slaves of a dm or md device are the devices it is built on; each is resolved and followed
  // in turn.
  for (sfs::directory_iterator it(dev / "slaves", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    const sfs::path s = sfs::canonical(it->path(), e2);
    if (!e2) add_dir(s);
  }
}

}  // namespace

std::vector<DevNo> system_devices(const std::string& sysfs) {
  static const std::set<std::string> system_paths = {"/",     "/usr", "/boot", "/boot/efi", "/var",
                                                     "/etc",  "/home", "/opt", "/srv",      "/root"};
  std::vector<DevNo> out;
  for (const MountEntry& m : list_mounts()) {
    // Only exact mount points count, so a mount at /home/user is not treated as a system path.
    if (system_paths.count(m.mount_point) == 0) continue;
    DevNo d;
    if (mount_device(m, d)) add_with_lower(sysfs, d, out);
  }
  std::ifstream swaps("/proc/swaps");
  std::string line;
  // The first line of /proc/swaps holds column titles.
  std::getline(swaps, line);  // header
  while (std::getline(swaps, line)) {
    std::istringstream ls(line);
    std::string name;
    ls >> name;
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0) continue;
    // A swap file lives on a file system whose device carries the system too.
    const dev_t dev = S_ISBLK(st.st_mode) ? st.st_rdev : st.st_dev;
    // A major of 0 names no block device, so such an area adds nothing.
    if (::major(dev) != 0) add_with_lower(sysfs, {::major(dev), ::minor(dev)}, out);
  }
  return out;
}

// Matching uses mount_device, so a FUSE mount whose source names the device is found too.
std::vector<std::string> mounts_of_device(uint32_t major, uint32_t minor) {
  std::vector<std::string> out;
  for (const MountEntry& m : list_mounts()) {
    DevNo d;
    if (mount_device(m, d) && d.major == major && d.minor == minor) out.push_back(m.mount_point);
  }
  return out;
}

int unmount(const std::string& mount_point) { return sys::umount2(mount_point.c_str(), 0) == 0 ? 0 : errno; }

int device_write_access(const std::string& path) {
  // AT_EACCESS checks with the effective user and group, so a set-user-id run is judged by the ids
  // it acts with.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int open_block_device(const std::string& path, bool write, bool direct, Fd& out, bool exclusive) {
  // O_NOFOLLOW makes the open fail when the last component is a link.
  int flags = O_CLOEXEC | O_NOFOLLOW | (write ? O_RDWR : O_RDONLY);
  if (write && exclusive) flags |= O_EXCL;
  if (direct) flags |= O_DIRECT;
  const int fd = sys::open(path.c_str(), flags);
  if (fd < 0) return errno;
  struct stat st {};
  // Anything but a block device is closed again and reported as ENOTBLK, so `out` only ever
  // receives a block device.
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) {
    sys::close(fd);
    return ENOTBLK;
  }
  out.reset(fd);
  return 0;
}

int device_geometry(int fd, uint64_t& size, uint32_t& logical, uint32_t& physical) {
  uint64_t bytes = 0;
  if (sys::ioctl(fd, BLKGETSIZE64, &bytes) != 0) return errno;
  int lss = 0;
  if (sys::ioctl(fd, BLKSSZGET, &lss) != 0) return errno;
  unsigned int pss = 0;
  // The physical sector size falls back to the logical one. The outputs are set only after both
  // required ioctls succeed, so a failure leaves them unchanged.
  if (sys::ioctl(fd, BLKPBSZGET, &pss) != 0) pss = static_cast<unsigned int>(lss);
  size = bytes;
  logical = static_cast<uint32_t>(lss);
  physical = pss;
  return 0;
}

int device_read_only(int fd, bool& read_only) {
  int ro = 0;
  if (sys::ioctl(fd, BLKROGET, &ro) != 0) return errno;
  read_only = ro != 0;
  return 0;
}

std::size_t device_pwrite(int fd, const void* data, std::size_t n, uint64_t offset, int& err) {
  std::size_t done = 0;
  // `done` tells how far a failed write got, so the caller can see the offset where it stopped.
  err = sys::pwrite_full(fd, data, n, static_cast<off_t>(offset), &done);
  return done;
}

std::size_t device_pread(int fd, void* data, std::size_t n, uint64_t offset, int& err) {
  std::size_t done = 0;
  err = 0;
  // EINTR restarts the read. A read of 0 bytes, the end of the device, becomes EIO, so a short
  // count always comes with an error: reading 4096 bytes from 512 bytes before the end gives 512
  // and EIO.
  while (done < n) {
    const ssize_t r = sys::pread(fd, static_cast<uint8_t*>(data) + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (r == 0) {
      err = EIO;
      break;
    }
    done += static_cast<std::size_t>(r);
  }
  return done;
}

int device_flush(int fd) { return sys::fsync(fd) == 0 ? 0 : errno; }

void device_drop_cache(int fd) {
  // Both calls' results are ignored, because the function reports nothing.
  sys::ioctl(fd, BLKFLSBUF, 0);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

int reread_partitions(int fd) { return sys::ioctl(fd, BLKRRPART, 0) == 0 ? 0 : errno; }

}  // namespace vp::fs
