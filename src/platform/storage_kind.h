// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether overwriting a volume's blocks reaches the old data: not on flash
// (the drive writes new data to fresh cells and keeps the old until it
// reuses them), not on thin or discarding storage (the blocks may be mapped
// anew), not in an image file on a copy-on-write file system. Found from
// the device chain in sysfs: the volume's device, a partition to its disk,
// device-mapper and RAID devices to their slaves, a loop device to the
// device of its backing file.
#include <cstdint>
#include <functional>
#include <string>

namespace vp::fs {

enum class NotInPlace {
  kNone,           // a plain rotational disk (or nothing known): no notice
  kNonRotational,  // SSD, flash card, virtual disk reporting rotational 0
  kDiscard,        // the device takes discards and the file system sends them
  kThinVolume,     // device-mapper thin volume
  kImageOnCow,     // loop image file on btrfs, zfs or bcachefs
};

struct StorageFinding {
  NotInPlace why = NotInPlace::kNone;
  std::string device;  // the device found so (a name under /sys/block), or the image's file system
  std::string image;   // the loop backing file on the way, if any
};

// Where the facts come from; the defaults are the running system's. Tests
// give a fake sysfs tree and mount table.
struct StorageSources {
  std::string sys_root = "/sys";
  std::string mountinfo;  // text of a mountinfo file; empty: /proc/self/mountinfo
  // st_dev of the file at `path` (a loop's backing file), 0 or an error number.
  std::function<int(const std::string& path, uint64_t& device)> device_of;
};

// The finding for the volume whose items have st_dev `device`.
StorageFinding overwrite_in_place(uint64_t device, const StorageSources& sources = {});

}  // namespace vp::fs
