// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The volumes whose deleted data a person can have wiped: file systems on
// local block devices, mounted for writing. Memory and kernel file systems,
// network shares, read-only mounts and second mounts of a volume already
// listed are not among them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs_volume.h"

namespace vp::fs {

struct LocalVolume {
  std::string mount_point;
  std::string label;   // the file system's label; empty when it has none
  std::string fs_type;
  std::string source;  // the device ("/dev/sdb1")
  uint64_t device = 0;
  bool removable = false;  // a USB stick, a memory card, a disk that can be taken out
};

// What the mount table cannot tell about a device.
struct DeviceFacts {
  std::string label;
  bool removable = false;
};

// The offered volumes of a mount table, in mount order; `facts` is asked
// once per offered device.
std::vector<LocalVolume> offered_volumes(const std::vector<MountEntry>& mounts,
                                         const std::function<DeviceFacts(const MountEntry&)>& facts);

// The offered volumes of this system as it is mounted now.
std::vector<LocalVolume> local_volumes();

}  // namespace vp::fs
