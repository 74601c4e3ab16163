// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/drives.h"

#include <set>

#include "helperlib/dir_queries.h"
#include "helperlib/string_functions.h"

namespace vp::helper {

std::vector<Drive> usable_drives(const std::vector<fs::MountEntry>& mounts,
                                 const std::function<bool(const std::string&)>& folder_exists,
                                 const std::function<std::string(const fs::MountEntry&)>& real_type) {
  std::vector<Drive> out;
  std::set<uint64_t> seen;
  for (const auto& m : mounts) {
    // Volumes on a device: block devices, and the FUSE file systems of
    // Windows volumes (some of which name no device as their source).
    const bool on_device = m.source.rfind("/dev/", 0) == 0 || m.fs_type == "fuseblk" ||
                           (m.fs_type.rfind("fuse.", 0) == 0 && fs::kind_of_fs_type(m.fs_type) != fs::FsKind::kOther);
    if (!on_device) continue;  // proc, tmpfs, network shares, ...
    if (m.fs_type == "iso9660" || m.fs_type == "udf") continue;
    if (!seen.insert(m.device).second) continue;  // a bind mount of a volume already listed
    if (!folder_exists(m.mount_point)) continue;
    const std::string type = real_type ? real_type(m) : m.fs_type;
    out.push_back(Drive{m.mount_point, upper(type), fs::kind_of_fs_type(type)});
  }
  return out;
}

std::vector<Drive> usable_drives() {
  return usable_drives(
      fs::list_mounts(), [](const std::string& p) { return directory_exists(p); },
      [](const fs::MountEntry& m) {
        fs::VolumeInfo v;
        std::string mounted = fs::describe_mount(m.mount_id, m.device, v);
        return v.fs_type.empty() ? (mounted.empty() ? m.fs_type : mounted) : v.fs_type;
      });
}

std::vector<Drive> stream_drives(const std::vector<Drive>& drives) {
  std::vector<Drive> out;
  for (const auto& d : drives)
    if (d.kind != fs::FsKind::kFat && d.fs_type.find("FAT") == std::string::npos) out.push_back(d);
  return out;
}

std::string drive_list(const std::vector<Drive>& drives) {
  std::string out;
  for (const auto& d : drives) out += d.mount_point + '\0';
  return out;
}

}  // namespace vp::helper
