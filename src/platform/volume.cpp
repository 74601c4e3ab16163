// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/volume.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "platform/volume_reach.h"
#include "platform/sys_calls.h"

namespace vp::fs {

namespace {

// /sys/fs/ext4/<device>/reserved_clusters of the volume holding `fd`; ""
// for other file systems.
std::string find_held_back_knob(const struct stat& st);

// Asked for every directory entry an entry wipe creates: a knob found for a
// device is kept (one that went away with its volume simply reads as 0). A
// device without one is asked again: its number is reused by the next
// volume attached (a loop device, a replaced stick), which may be ext4.
std::string held_back_knob(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  static std::mutex mu;
  static std::map<dev_t, std::string> known;
  std::lock_guard<std::mutex> lock(mu);
  auto it = known.find(st.st_dev);
  if (it != known.end()) return it->second;
  std::string knob = find_held_back_knob(st);
  if (!knob.empty()) known.emplace(st.st_dev, knob);
  return knob;
}

// A file system's tunable is written in one go, as the kernel reads it.
int write_knob(const std::string& knob, const std::string& value) {
  Fd fd(sys::open(knob.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  return sys::write_full(fd.get(), value.data(), value.size());
}

std::string find_held_back_knob(const struct stat& st) {
  char link[64];
  std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
  char real[PATH_MAX];
  if (::realpath(link, real) == nullptr) return {};
  const char* name = std::strrchr(real, '/');
  if (name == nullptr) return {};
  std::string knob = std::string("/sys/fs/ext4/") + (name + 1) + "/reserved_clusters";
  return ::access(knob.c_str(), F_OK) == 0 ? knob : std::string();
}

}  // namespace

HeldBackRelease::HeldBackRelease(int fd) {
  if (::geteuid() != 0) return;
  XfsReservePool pool;
  if (xfs_reserve_pool(fd, pool)) {
    if (pool.estimated || pool.size == 0) return;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return;
    xfs_dir_.reset(copy);
    if (set_xfs_reserve_pool(xfs_dir_.get(), 0) != 0) {
      xfs_dir_.reset();
      return;
    }
    xfs_old_pool_ = pool.size;
    return;
  }
  std::string knob = held_back_knob(fd);
  if (knob.empty()) return;
  std::ifstream in(knob);
  std::string old;
  if (!(in >> old) || old == "0") return;
  if (write_knob(knob, "0") != 0) return;
  knob_ = knob;
  old_ = old;
}

HeldBackRelease::~HeldBackRelease() {
  if (xfs_dir_.valid()) set_xfs_reserve_pool(xfs_dir_.get(), xfs_old_pool_);
  if (knob_.empty()) return;
  write_knob(knob_, old_);
}

int volume_space(int fd, VolumeSpace& out) {
  out = VolumeSpace{};
  struct statvfs sv {};
  if (::fstatvfs(fd, &sv) != 0) return errno;
  const uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  out.block = unit;
  out.total = static_cast<uint64_t>(sv.f_blocks) * unit;
  out.free = static_cast<uint64_t>(sv.f_bfree) * unit;
  out.available = static_cast<uint64_t>(sv.f_bavail) * unit;
  if (out.available > out.free) out.available = out.free;
  std::string knob = held_back_knob(fd);
  if (!knob.empty()) {
    std::ifstream in(knob);
    uint64_t clusters = 0;
    if (in >> clusters) out.held_back = std::min(out.free, clusters * unit);
  }
  XfsReservePool pool;
  if (xfs_reserve_pool(fd, pool)) {
    // statfs counts the blocks of the reserve pool as used; they are free
    // blocks that keep whatever they held.
    out.held_back = pool.available;
    out.free += pool.available;
  } else if (on_btrfs(fd)) {
    // Free room beyond what file data can take lies in metadata chunks and
    // has no share for the administrator (btrfs_room_outside_data tells it).
    out.free = out.available;
  }
  out.read_only = (sv.f_flag & ST_RDONLY) != 0;
  return 0;
}

bool may_use_reserve() { return ::geteuid() == 0; }

VolumeInfo current_volume(int fd) {
  VolumeInfo v;
  ItemInfo info;
  if (info_of(fd, info) != 0) return v;
  describe_mount(info.mount_id, info.device, v);
  struct statvfs sv {};
  if (::fstatvfs(fd, &sv) == 0 && sv.f_frsize > 0) v.cluster_size = sv.f_frsize;
  return v;
}

int sync_volume(int fd) { return sys::syncfs(fd) == 0 ? 0 : errno; }

std::string mount_point_of(int fd) {
  // Asked afresh every time: mount ids are handed out again after an
  // unmount, so a remembered answer could name a volume that is gone.
  ItemInfo info;
  if (info_of(fd, info) != 0) return {};
  for (const auto& m : list_mounts()) {
    if (info.mount_id ? m.mount_id == info.mount_id : m.device == info.device) return m.mount_point;
  }
  return {};
}

}  // namespace vp::fs
