// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/local_volumes.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

#include "platform/block_device.h"

namespace vp::fs {

namespace {

namespace sfs = std::filesystem;

// Shares of another machine: wiping their free space would fill a server's
// disk over the network, and what the server keeps is out of reach.
constexpr std::array<std::string_view, 14> kNetworkTypes = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "ceph", "glusterfs", "afs",
    "fuse.sshfs", "fuse.davfs2", "davfs", "fuse.rclone"};

bool offered(const MountEntry& m) {
  // A file system of a device: proc, sysfs, tmpfs, overlay and the other
  // kernel and memory file systems have none.
  if (!m.source.starts_with("/dev/")) return false;
  if (std::find(kNetworkTypes.begin(), kNetworkTypes.end(), m.fs_type) != kNetworkTypes.end()) return false;
  if (m.read_only) return false;
  // A bind mount shows a folder of a volume, not the volume.
  return m.root == "/";
}

// udev writes a label's blanks and odd bytes as "\x20".
std::string unescape_udev(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16)));
      i += 3;
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

std::string label_of(const std::string& source) {
  std::error_code ec;
  const sfs::path device = sfs::canonical(source, ec);
  if (ec) return {};
  for (const auto& e : sfs::directory_iterator("/dev/disk/by-label", ec)) {
    std::error_code ec2;
    if (sfs::canonical(e.path(), ec2) == device && !ec2) return unescape_udev(e.path().filename().string());
  }
  return {};
}

}  // namespace

std::vector<LocalVolume> offered_volumes(const std::vector<MountEntry>& mounts,
                                         const std::function<DeviceFacts(const MountEntry&)>& facts) {
  std::vector<LocalVolume> out;
  std::set<uint64_t> seen;
  for (const MountEntry& m : mounts) {
    if (!offered(m) || !seen.insert(m.device).second) continue;
    const DeviceFacts f = facts ? facts(m) : DeviceFacts{};
    out.push_back({m.mount_point, f.label, m.fs_type, m.source, m.device, f.removable});
  }
  return out;
}

std::vector<LocalVolume> local_volumes() {
  return offered_volumes(list_mounts(), [](const MountEntry& m) {
    const std::optional<BlockDeviceRecord> r = block_device_record(major(m.device), minor(m.device));
    return DeviceFacts{label_of(m.source), r && removable_media(*r)};
  });
}

}  // namespace vp::fs
