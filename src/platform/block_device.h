// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Block devices for the disk wiper: one enumeration of every disk and
// partition with what the wiper shows and decides by (size in bytes from the
// device, logical and physical sector size, partition offsets, mounts and
// holders), opening a whole device for writing with O_EXCL, block transfers
// and unmounting. Functions return 0 or the system's error number.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs_handle.h"

namespace vp::fs {

// What kind of storage a device is, as far as the kernel tells: it decides
// whether overwriting can reach every copy the drive keeps (a rotational
// disk) or only the blocks it shows (flash keeps spare cells out of sight;
// a virtual disk leaves it to the host's storage).
enum class StorageKind { unknown, rotational, solid_state, nvme, usb, memory_card, loop, virtual_disk, optical };

// "rotational", "ssd", "nvme", "usb", "memory card", "loop", "virtual", "optical", "unknown".
const char* storage_kind_name(StorageKind k);
// Flash storage, which keeps spare cells no program reaches.
bool is_flash(StorageKind k);

// The first line of a sysfs attribute file without surrounding blanks; ""
// when it cannot be read.
std::string sysfs_value(const std::string& path);

// One record per block device, all fields from the same sysfs directory, so
// a name can never be paired with another device's path or size.
struct BlockDeviceRecord {
  std::string name;          // kernel name: "sda", "sda1", "loop3", "nvme0n1p2"
  std::string path;          // "/dev/" + name
  uint32_t major = 0, minor = 0;
  bool partition = false;    // a partition of `parent`
  std::string parent;        // kernel name of the whole disk holding a partition
  uint32_t partition_number = 0;
  uint64_t start_offset = 0;  // bytes from the start of the parent (partitions)
  uint64_t size = 0;          // bytes (sysfs counts 512-byte units)
  uint32_t logical_block = 512;
  uint32_t physical_block = 512;
  bool removable = false;
  bool read_only = false;
  bool rotational = false;
  bool loop = false;         // a loop device (image file)
  bool optical = false;      // an optical drive (sr*): listed, not wiped here
  bool has_holders = false;  // another device (dm, md) is built on it
  std::string model;
  std::string serial;
  std::string loop_backing;  // image file of a loop device
  StorageKind kind = StorageKind::unknown;
};

// The kind from the device's place in the device tree (its canonical sysfs
// path), the whole disk's kernel name and what the drive reports.
StorageKind classify_storage(const std::string& device_path, const std::string& disk_name, bool rotational,
                             const std::string& vendor, const std::string& model, bool loop);

// Every block device under `sysfs` (normally "/sys") in name order: whole
// disks first-level, their partitions after them. Devices of size 0 (empty
// loop devices, drives without media) are listed with size 0.
std::vector<BlockDeviceRecord> enumerate_block_devices(const std::string& sysfs = "/sys");

// One device's record by kernel name ("sdb1"), read afresh: nothing when
// there is no such device now.
std::optional<BlockDeviceRecord> block_device_record(const std::string& name, const std::string& sysfs = "/sys");
// The same by device numbers (those of a mounted file system's device).
std::optional<BlockDeviceRecord> block_device_record(uint32_t major, uint32_t minor, const std::string& sysfs = "/sys");
// A device people take out: the disk says it is removable, or it sits
// behind USB (USB disks often call themselves fixed).
bool removable_media(const BlockDeviceRecord& r);
// The partitions of a whole disk, read afresh.
std::vector<BlockDeviceRecord> partitions_of(const std::string& disk, const std::string& sysfs = "/sys");

// Label, file system type and serial (UUID) of a device as libblkid reads
// them from the device; empty fields where it finds none.
struct DeviceLabel {
  std::string label, fs_type, uuid;
};
DeviceLabel probe_device_label(const std::string& path);

// Whether partition `number` of the whole disk at `disk_path` is an MBR
// extended partition: it holds no data of its own, only the chain of the
// logical partitions inside it, whose numbers come back in `logicals`.
// 0 or the error number (the table cannot be read).
int extended_partition_logicals(const std::string& disk_path, uint32_t number, bool& extended,
                                std::vector<uint32_t>& logicals);

// What a path given by the user names. A symbolic link is resolved (so a
// link to the root disk is judged as the root disk); `kind` tells whether
// the final object is a block device at all.
struct DevicePathInfo {
  bool exists = false;
  bool block_device = false;
  bool was_link = false;
  std::string resolved;   // canonical path
  uint32_t major = 0, minor = 0;
};
DevicePathInfo inspect_device_path(const std::string& path);

// Device numbers (major, minor) of the block devices that carry the running
// system: the file systems mounted on the system paths (/, /usr, /boot,
// /var, /etc, /home, /opt, /srv), every active swap area, and the devices
// these are built on (slaves of dm and md devices, the disk of a partition).
// The disk wiper never offers or opens them.
struct DevNo {
  uint32_t major = 0, minor = 0;
  bool operator==(const DevNo&) const = default;
};
std::vector<DevNo> system_devices(const std::string& sysfs = "/sys");

// Mounts whose source is the device (major, minor), by mount point.
std::vector<std::string> mounts_of_device(uint32_t major, uint32_t minor);

// Unmounts a mount point; never lazily: a busy file system stays mounted
// and EBUSY comes back.
int unmount(const std::string& mount_point);

// Opens a block device. `write`: read and write with O_EXCL, which the
// kernel refuses (EBUSY) while a file system on it is mounted or another
// program holds it exclusively; `exclusive` false for a second descriptor
// of a device this process already holds. `direct`: past the page cache.
int open_block_device(const std::string& path, bool write, bool direct, Fd& out, bool exclusive = true);

// Whether this process may open the device node for writing, by its
// permissions alone (nothing is opened, so no device wakes up and no
// change event follows): 0, or the error number an open would give.
int device_write_access(const std::string& path);

// Size in bytes as the device reports it (BLKGETSIZE64) and its sector sizes.
int device_geometry(int fd, uint64_t& size, uint32_t& logical, uint32_t& physical);
// True when the kernel holds the device read-only (BLKROGET).
int device_read_only(int fd, bool& read_only);

// Whole-block transfers at a byte offset: the bytes moved; short only at an
// error, whose number is returned in `err`.
std::size_t device_pwrite(int fd, const void* data, std::size_t n, uint64_t offset, int& err);
std::size_t device_pread(int fd, void* data, std::size_t n, uint64_t offset, int& err);
// Flushes the device's write cache; 0 or the error.
int device_flush(int fd);
// Drops cached pages of the device so that a read-back reaches the medium.
void device_drop_cache(int fd);
// Asks the kernel to re-read the partition table (BLKRRPART); errors ignored
// by the callers: a wiped disk has none.
int reread_partitions(int fd);

}  // namespace vp::fs
