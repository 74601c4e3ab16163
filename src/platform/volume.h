// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Volume-level questions and calls of free-space wiping: how much room a
// volume has (and how much of it this process may take), flushing a whole
// volume, and the mount a path lies on.
#include <cstdint>
#include <string>

#include "platform/fs_handle.h"
#include "platform/fs_volume.h"

namespace vp::fs {

struct VolumeSpace {
  uint64_t block = 0;      // fundamental block size
  uint64_t total = 0;      // bytes
  uint64_t free = 0;       // bytes free, the share reserved for the administrator included
  uint64_t available = 0;  // bytes an ordinary user may still take
  // Free bytes the file system keeps back even from the administrator
  // (ext4's reserved clusters for its own metadata in tight spots, the
  // reserve pool of xfs, which statfs does not even count as free).
  uint64_t held_back = 0;
  bool read_only = false;
};

int volume_space(int fd, VolumeSpace& out);

// Whether writes of this process may dip into the blocks a file system keeps
// for the administrator (ext2/3/4 reserve a share of every volume for root).
bool may_use_reserve();

// Bytes this process can still fill.
inline uint64_t fillable_bytes(const VolumeSpace& s, bool use_reserve) {
  if (!use_reserve) return s.available;
  return s.free > s.held_back ? s.free - s.held_back : 0;
}

// Free bytes this process leaves unwritten once it has filled all it can:
// for ordinary users the administrator's reserve (which on ext4 takes in the
// clusters held back too); for the administrator what the file system still
// holds back (nothing while a HeldBackRelease lives).
inline uint64_t reserve_out_of_reach(const VolumeSpace& s, bool use_reserve) {
  if (use_reserve) return s.held_back < s.free ? s.held_back : s.free;
  return s.free <= s.available ? 0 : s.free - s.available;
}

// Writes every dirty block of the volume holding `fd` (syncfs), so that
// blocks freed a moment ago are free on the medium too before filling.
int sync_volume(int fd);

// For the administrator on ext4 and xfs: while it lives, the clusters the
// file system holds back for its own metadata (ext4's reserved clusters, the
// xfs reserve pool) are given to the fill too (else deleted data there stays
// out of reach); the old setting comes back when it ends, and in any case at
// the next mount. This changes a setting of a mounted volume that every
// other writer relies on (both keep those clusters so that their own
// metadata updates do not fail on a full volume), and a crash leaves it at 0
// until the next mount: only where the user asked for it.
class HeldBackRelease {
 public:
  explicit HeldBackRelease(int fd);
  ~HeldBackRelease();
  HeldBackRelease(const HeldBackRelease&) = delete;
  HeldBackRelease& operator=(const HeldBackRelease&) = delete;
  bool active() const { return !knob_.empty() || xfs_dir_.valid(); }

 private:
  std::string knob_;
  std::string old_;
  Fd xfs_dir_;               // set while the xfs reserve pool is released
  uint64_t xfs_old_pool_ = 0;
};

// Mount point of the volume holding `fd` ("" when unknown).
std::string mount_point_of(int fd);

// The volume of `fd` as it is mounted now (kind, type, mount point, cluster
// size), never from a cache: mount ids are reused after an unmount.
VolumeInfo current_volume(int fd);

}  // namespace vp::fs
