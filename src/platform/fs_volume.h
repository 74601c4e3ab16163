// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Volumes: the mounted file system an item lives on, its kind in the terms
// the erase rules use (FAT family, NTFS, anything else) and its cluster size.
#include <cstdint>
#include <string>
#include <vector>

namespace vp::fs {

enum class FsKind { kFat, kNtfs, kOther };

struct MountEntry {
  uint64_t mount_id = 0;
  uint64_t device = 0;     // st_dev of items on it
  std::string root;        // folder of the file system seen at the mount point
  std::string mount_point;
  std::string fs_type;     // as mounted (ext4, vfat, fuseblk, fuse.fusefat, ...)
  std::string source;
  bool read_only = false;  // mounted read-only (the mount's or the file system's own "ro")
};

struct VolumeInfo {
  FsKind kind = FsKind::kOther;
  std::string fs_type;      // real type (for FUSE block mounts: probed from the device)
  std::string mount_point;  // empty when unknown
  uint64_t cluster_size = 65536;
  bool copy_on_write = false;
};

// Every mount of this process's mount namespace, in mount order.
std::vector<MountEntry> list_mounts();
// The entries of a mountinfo text (/proc/self/mountinfo), in its order; read
// only where the mount or the file system itself has the option "ro".
std::vector<MountEntry> parse_mountinfo(const std::string& text);

// Kind of a file system type name (after probing FUSE block mounts).
FsKind kind_of_fs_type(const std::string& type);

// Fills mount point, type (FUSE block mounts probed from their device), kind
// and copy-on-write of `v` from the mount table as it is now, for the mount
// `mount_id` (0 where the kernel does not tell: then the mount of `device`;
// of several, the last listed). The cluster size is left alone. Returns the
// type as mounted ("" when no mount matches).
std::string describe_mount(uint64_t mount_id, uint64_t device, VolumeInfo& v);

// Volume of the item held by `fd`. Cached per device for the process's life.
VolumeInfo volume_of(int fd);

// Extents of a file's data.
struct Extent {
  uint64_t logical = 0;
  uint64_t physical = 0;
  uint64_t length = 0;
  bool inline_data = false;  // kept inside the file system's own record
  bool unsafe = false;       // shared, encoded, unknown or not yet allocated
};
// ENOTSUP / EOPNOTSUPP where the file system cannot tell (FUSE).
int file_extents(int fd, std::vector<Extent>& out);

// True when new writes to the open file go to new places: its volume copies
// on write and the file is not marked to be overwritten in place (btrfs
// "nodatacow", chattr +C, also given to files made on a nodatacow mount).
bool file_copies_on_write(int fd, const VolumeInfo& volume);

// The file's data lives inside the file system's record (no clusters of its
// own). Unknown counts as "has clusters", which only makes writes longer.
bool kept_in_record(int fd);

}  // namespace vp::fs
