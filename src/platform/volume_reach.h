// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What of a volume's free room a fill written through files can reach, for
// the file systems whose own bookkeeping hides part of it:
//   xfs    keeps a reserve pool of free blocks (by default 5 % of the volume,
//          at most 8192 blocks) that no ordinary write may take and that
//          statfs counts as used. The blocks in it are still free blocks
//          with whatever deleted data they held.
//   btrfs  places file data only in data chunks; the free room of metadata
//          and system chunks (where deleted names and small files kept
//          inline lie) and device space no data chunk can be put on are out
//          of reach of any file.
#include <cstdint>
#include <vector>

namespace vp::fs {

// A byte range of the device a volume lies on.
struct DeviceRange {
  uint64_t offset = 0;
  uint64_t length = 0;
};

// Free extents of the volume holding `fd`, as the file system lists them
// (ext4, xfs): byte ranges of its device, in order. After a fill, with the
// fill files still there, they are what no file could reach. EPERM for
// anybody but the administrator; ENOTTY or EOPNOTSUPP where the file system
// cannot list them.
int free_ranges(int fd, std::vector<DeviceRange>& out);

// The xfs reserve pool of the volume holding `fd`, in bytes: `size` what it
// is set to, `available` the free blocks it holds now. Asking needs the
// administrator; for anybody else, and where the pool was changed from its
// default, the answer is the default the file system sets at every mount
// (`estimated` then). False when `fd` is not on xfs.
struct XfsReservePool {
  uint64_t size = 0;
  uint64_t available = 0;
  bool estimated = false;
};
bool xfs_reserve_pool(int fd, XfsReservePool& out);

// Sets the xfs reserve pool to `bytes` (administrator only). 0 on success.
int set_xfs_reserve_pool(int fd, uint64_t bytes);

// btrfs: free bytes of the volume holding `fd` that file data can never
// take (see above). 0 on other file systems, and where btrfs does not tell.
uint64_t btrfs_room_outside_data(int fd);

// Whether `fd` lies on xfs, on btrfs.
bool on_xfs(int fd);
bool on_btrfs(int fd);

}  // namespace vp::fs
