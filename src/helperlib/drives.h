// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "drives" of the query functions. A drive here is a mounted local file
// system, named by its mount point: no letters are made up, since mount
// order changes between boots and a stored letter must never pick another
// volume.
#include <functional>
#include <string>
#include <vector>

#include "platform/fs_volume.h"

namespace vp::helper {

struct Drive {
  std::string mount_point;
  std::string fs_type;  // real type (FUSE block mounts probed), upper case
  fs::FsKind kind = fs::FsKind::kOther;
};

// The usable drives among `mounts`, in mount order: file systems on a block
// device or the FUSE mounts of FAT and NTFS volumes (not optical media:
// iso9660, udf; not network shares or memory file systems), one per device (its first
// mount), whose mount point exists as a folder. `real_type` gives the type
// to report for an entry (FUSE block mounts probed from their device).
std::vector<Drive> usable_drives(const std::vector<fs::MountEntry>& mounts,
                                 const std::function<bool(const std::string&)>& folder_exists,
                                 const std::function<std::string(const fs::MountEntry&)>& real_type);

// The usable drives of this system now.
std::vector<Drive> usable_drives();

// Drives whose file system is not of the FAT family (the stream finder's
// drives: FAT keeps no named streams).
std::vector<Drive> stream_drives(const std::vector<Drive>& drives);

// Mount points, each followed by a zero byte.
std::string drive_list(const std::vector<Drive>& drives);

}  // namespace vp::helper
