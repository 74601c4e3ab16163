// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/volume_reach.h"

#include <linux/btrfs.h>
#include <linux/btrfs_tree.h>
#include <linux/fsmap.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/sys_calls.h"

namespace vp::fs {

namespace {

// The reserve-pool calls of xfs (its ioctl numbers and record are a stable
// kernel interface; the xfs headers are not needed for two calls). Both the
// pool's size and what it holds are counted in file-system blocks.
struct XfsResblks {
  uint64_t resblks;
  uint64_t resblks_avail;
};
constexpr unsigned long kXfsSetResblks = _IOWR('X', 114, XfsResblks);
constexpr unsigned long kXfsGetResblks = _IOR('X', 115, XfsResblks);

// The pool xfs sets at every mount: 5 % of the volume, at most 8192 blocks.
constexpr uint64_t kXfsDefaultPoolShare = 20;
constexpr uint64_t kXfsDefaultPoolMax = 8192;

// btrfs never places a chunk in the first MiB of a device.
constexpr uint64_t kBtrfsDeviceReserved = uint64_t{1} << 20;

bool fs_magic_is(int fd, long magic) {
  struct statfs sf {};
  if (::fstatfs(fd, &sf) != 0) return false;
  return static_cast<long>(sf.f_type) == magic;
}

uint64_t btrfs_metadata_room(int fd) {
  btrfs_ioctl_space_args probe {};
  if (sys::ioctl(fd, BTRFS_IOC_SPACE_INFO, &probe) != 0 || probe.total_spaces == 0) return 0;
  const size_t slots = static_cast<size_t>(probe.total_spaces);
  std::vector<uint8_t> buf(sizeof(btrfs_ioctl_space_args) + slots * sizeof(btrfs_ioctl_space_info));
  auto* args = reinterpret_cast<btrfs_ioctl_space_args*>(buf.data());
  args->space_slots = slots;
  if (sys::ioctl(fd, BTRFS_IOC_SPACE_INFO, args) != 0) return 0;
  uint64_t room = 0;
  const uint64_t n = std::min<uint64_t>(args->total_spaces, slots);
  for (uint64_t i = 0; i < n; ++i) {
    const btrfs_ioctl_space_info& s = args->spaces[i];
    // The global reserve is a count inside the metadata room, not more room;
    // mixed chunks take file data, so the fill reaches their free room.
    if (s.flags & BTRFS_SPACE_INFO_GLOBAL_RSV) continue;
    if (s.flags & BTRFS_BLOCK_GROUP_DATA) continue;
    if ((s.flags & (BTRFS_BLOCK_GROUP_METADATA | BTRFS_BLOCK_GROUP_SYSTEM)) == 0) continue;
    if (s.total_bytes > s.used_bytes) room += s.total_bytes - s.used_bytes;
  }
  return room;
}

uint64_t btrfs_unplaced_room(int fd) {
  btrfs_ioctl_fs_info_args info {};
  if (sys::ioctl(fd, BTRFS_IOC_FS_INFO, &info) != 0) return 0;
  uint64_t room = 0;
  for (uint64_t id = 1; id <= info.max_id; ++id) {
    btrfs_ioctl_dev_info_args dev {};
    dev.devid = id;
    if (sys::ioctl(fd, BTRFS_IOC_DEV_INFO, &dev) != 0) continue;  // ids of removed devices
    if (dev.total_bytes > dev.bytes_used + kBtrfsDeviceReserved)
      room += dev.total_bytes - dev.bytes_used - kBtrfsDeviceReserved;
  }
  return room;
}

}  // namespace

int free_ranges(int fd, std::vector<DeviceRange>& out) {
  out.clear();
  constexpr uint32_t kBatch = 256;
  std::vector<uint8_t> buf(fsmap_sizeof(kBatch));
  auto* head = reinterpret_cast<fsmap_head*>(buf.data());
  head->fmh_count = kBatch;
  head->fmh_keys[1].fmr_device = UINT32_MAX;
  head->fmh_keys[1].fmr_flags = UINT32_MAX;
  head->fmh_keys[1].fmr_physical = UINT64_MAX;
  head->fmh_keys[1].fmr_owner = UINT64_MAX;
  head->fmh_keys[1].fmr_offset = UINT64_MAX;
  // Every round moves the low key on; a listing that never ends is not
  // believed.
  for (int round = 0; round < 1 << 20; ++round) {
    if (sys::ioctl(fd, FS_IOC_GETFSMAP, head) != 0) return errno;
    if (head->fmh_entries == 0) return 0;
    for (uint32_t i = 0; i < head->fmh_entries; ++i) {
      const fsmap& r = head->fmh_recs[i];
      if ((r.fmr_flags & FMR_OF_SPECIAL_OWNER) && r.fmr_owner == FMR_OWN_FREE && r.fmr_length > 0)
        out.push_back({r.fmr_physical, r.fmr_length});
    }
    if (head->fmh_recs[head->fmh_entries - 1].fmr_flags & FMR_OF_LAST) return 0;
    fsmap_advance(head);
  }
  return EOVERFLOW;
}

bool on_xfs(int fd) { return fs_magic_is(fd, XFS_SUPER_MAGIC); }
bool on_btrfs(int fd) { return fs_magic_is(fd, BTRFS_SUPER_MAGIC); }

bool xfs_reserve_pool(int fd, XfsReservePool& out) {
  out = XfsReservePool{};
  struct statvfs sv {};
  if (!on_xfs(fd) || ::fstatvfs(fd, &sv) != 0) return false;
  const uint64_t block = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  XfsResblks r {};
  if (sys::ioctl(fd, kXfsGetResblks, &r) == 0) {
    out.size = r.resblks * block;
    out.available = r.resblks_avail * block;
    return true;
  }
  // Only the administrator may ask. The volume size statfs gives leaves out
  // an internal log, so this is a little below the pool xfs really keeps.
  const uint64_t blocks = std::min<uint64_t>(static_cast<uint64_t>(sv.f_blocks) / kXfsDefaultPoolShare, kXfsDefaultPoolMax);
  out.size = out.available = blocks * block;
  out.estimated = true;
  return true;
}

int set_xfs_reserve_pool(int fd, uint64_t bytes) {
  struct statvfs sv {};
  if (::fstatvfs(fd, &sv) != 0) return errno;
  const uint64_t block = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  XfsResblks r {};
  r.resblks = block ? bytes / block : 0;
  return sys::ioctl(fd, kXfsSetResblks, &r) == 0 ? 0 : errno;
}

uint64_t btrfs_room_outside_data(int fd) {
  if (!on_btrfs(fd)) return 0;
  return btrfs_metadata_room(fd) + btrfs_unplaced_room(fd);
}

}  // namespace vp::fs
