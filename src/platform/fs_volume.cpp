// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs_volume.h"

#include <blkid/blkid.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/fs_handle.h"
#include "platform/sys_calls.h"

namespace vp::fs {

namespace {

// mountinfo escapes blanks and a few other bytes as \ooo.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const char* p = s.c_str() + i + 1;
      if (p[0] >= '0' && p[0] <= '7' && p[1] >= '0' && p[1] <= '7' && p[2] >= '0' && p[2] <= '7') {
        out.push_back(static_cast<char>((p[0] - '0') * 64 + (p[1] - '0') * 8 + (p[2] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

bool has_option(const std::string& options, std::string_view name) {
  std::size_t start = 0;
  while (start <= options.size()) {
    std::size_t end = options.find(',', start);
    if (end == std::string::npos) end = options.size();
    if (std::string_view(options).substr(start, end - start) == name) return true;
    start = end + 1;
  }
  return false;
}

std::string probe_device_type(const std::string& device) {
  if (device.empty() || device[0] != '/') return {};
  blkid_probe pr = blkid_new_probe_from_filename(device.c_str());
  if (pr == nullptr) return {};
  std::string type;
  blkid_probe_enable_superblocks(pr, 1);
  blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_TYPE);
  if (blkid_do_safeprobe(pr) == 0) {
    const char* v = nullptr;
    size_t len = 0;
    if (blkid_probe_lookup_value(pr, "TYPE", &v, &len) == 0 && v) type = v;
  }
  blkid_free_probe(pr);
  return type;
}

}  // namespace

std::vector<MountEntry> parse_mountinfo(const std::string& text) {
  std::vector<MountEntry> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    MountEntry m;
    std::string parent, majmin, field, mount_options, super_options;
    ls >> m.mount_id >> parent >> majmin >> m.root >> m.mount_point >> mount_options;
    while (ls >> field && field != "-") {
    }
    ls >> m.fs_type >> m.source >> super_options;
    m.read_only = has_option(mount_options, "ro") || has_option(super_options, "ro");
    unsigned maj = 0, min = 0;
    if (std::sscanf(majmin.c_str(), "%u:%u", &maj, &min) == 2) m.device = makedev(maj, min);
    m.root = unescape(m.root);
    m.mount_point = unescape(m.mount_point);
    m.source = unescape(m.source);
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<MountEntry> list_mounts() {
  std::ifstream in("/proc/self/mountinfo");
  return parse_mountinfo(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

FsKind kind_of_fs_type(const std::string& t) {
  if (t == "vfat" || t == "msdos" || t == "fat" || t == "exfat" || t == "fuse.fusefat" ||
      t == "fusefat" || t == "fuse.exfat" || t == "fuse.exfat-fuse" || t == "umsdos")
    return FsKind::kFat;
  if (t == "ntfs" || t == "ntfs3" || t == "fuse.ntfs-3g" || t == "ntfs-3g") return FsKind::kNtfs;
  return FsKind::kOther;
}

std::string describe_mount(uint64_t mount_id, uint64_t device, VolumeInfo& v) {
  std::string mounted_type;
  for (const auto& m : list_mounts()) {
    bool same = mount_id ? m.mount_id == mount_id : m.device == device;
    if (!same) continue;
    v.mount_point = m.mount_point;
    v.fs_type = m.fs_type;
    mounted_type = m.fs_type;
    // "fuseblk" alone does not tell ntfs-3g from exfat-fuse: ask the device.
    if (m.fs_type == "fuseblk") {
      std::string probed = probe_device_type(m.source);
      if (!probed.empty()) v.fs_type = probed;
    }
  }
  v.kind = kind_of_fs_type(v.fs_type);
  v.copy_on_write = v.fs_type == "btrfs" || v.fs_type == "zfs" || v.fs_type == "bcachefs";
  return mounted_type;
}

VolumeInfo volume_of(int fd) {
  static std::mutex mu;
  // Mount ids are handed out again after an unmount: with the device in the
  // key, a volume mounted later under a reused id is not taken for the old one.
  // A loop device and a mount id may both be handed out again to another
  // file system mounted later: the file system's own id (from its superblock)
  // tells whether an entry still describes the volume.
  struct Entry {
    VolumeInfo info;
    uint64_t fs_id = 0;
  };
  static std::map<std::pair<uint64_t, uint64_t>, Entry> cache;
  ItemInfo info;
  if (info_of(fd, info) != 0) return VolumeInfo{};
  const std::pair<uint64_t, uint64_t> key{info.mount_id, info.device};
  struct statfs sf {};
  uint64_t fs_id = 0;
  if (::fstatfs(fd, &sf) == 0) {
    uint32_t words[2];
    std::memcpy(words, &sf.f_fsid, sizeof words);
    fs_id = (static_cast<uint64_t>(words[0]) << 32 | words[1]) ^ static_cast<uint64_t>(sf.f_type);
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(key);
    if (it != cache.end() && it->second.fs_id == fs_id) return it->second.info;
  }
  VolumeInfo v;
  const std::string mounted_type = describe_mount(info.mount_id, info.device, v);
  struct statvfs sv {};
  struct stat st {};
  uint64_t blksize = ::fstat(fd, &st) == 0 && st.st_blksize > 0 ? static_cast<uint64_t>(st.st_blksize) : 0;
  if (::fstatvfs(fd, &sv) == 0 && sv.f_frsize > 0) {
    v.cluster_size = sv.f_frsize;
    // Some FUSE file systems report a fragment smaller than their cluster
    // (fusefat: 1024 on 2048-byte clusters) but give the cluster as the
    // preferred I/O size; below the largest FAT cluster it is taken.
    bool fuse = mounted_type == "fuseblk" || mounted_type.rfind("fuse.", 0) == 0;
    if (fuse && blksize > v.cluster_size && blksize <= 65536) v.cluster_size = blksize;
  } else if (blksize > 0) {
    v.cluster_size = blksize;
  }
  std::lock_guard<std::mutex> lock(mu);
  cache[key] = Entry{v, fs_id};
  return v;
}

int file_extents(int fd, std::vector<Extent>& out) {
  out.clear();
  constexpr unsigned kBatch = 64;
  std::vector<char> buf(sizeof(struct fiemap) + kBatch * sizeof(struct fiemap_extent));
  uint64_t start = 0;
  for (;;) {
    std::memset(buf.data(), 0, buf.size());
    auto* fm = reinterpret_cast<struct fiemap*>(buf.data());
    fm->fm_start = start;
    fm->fm_length = FIEMAP_MAX_OFFSET - start;
    fm->fm_flags = FIEMAP_FLAG_SYNC;
    fm->fm_extent_count = kBatch;
    if (sys::ioctl(fd, FS_IOC_FIEMAP, fm) != 0) return errno == ENOTTY ? EOPNOTSUPP : errno;
    if (fm->fm_mapped_extents == 0) return 0;
    bool last = false;
    for (unsigned i = 0; i < fm->fm_mapped_extents; ++i) {
      const auto& e = fm->fm_extents[i];
      Extent x;
      x.logical = e.fe_logical;
      x.physical = e.fe_physical;
      x.length = e.fe_length;
      x.inline_data = e.fe_flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_NOT_ALIGNED);
      x.unsafe = e.fe_flags & (FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_UNKNOWN |
                               FIEMAP_EXTENT_DELALLOC);
      out.push_back(x);
      start = e.fe_logical + e.fe_length;
      if (e.fe_flags & FIEMAP_EXTENT_LAST) last = true;
    }
    if (last) return 0;
  }
}

bool file_copies_on_write(int fd, const VolumeInfo& volume) {
  if (!volume.copy_on_write) return false;
  unsigned flags = 0;
  if (sys::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return true;  // not known: the volume's rule holds
  return (flags & FS_NOCOW_FL) == 0;
}

bool kept_in_record(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size == 0) return false;
  std::vector<Extent> ex;
  if (int e = file_extents(fd, ex)) {
    // ntfs-3g cannot be asked for extents. Data outside the record always
    // takes whole clusters, so less than one cluster allocated means the
    // data sits in the record. Writing such a file up to a cluster would
    // move it out and leave its old bytes behind in the record.
    if (e != EOPNOTSUPP && e != ENOTSUP) return false;
    VolumeInfo v = volume_of(fd);
    return v.kind == FsKind::kNtfs && static_cast<uint64_t>(st.st_blocks) * 512 < v.cluster_size;
  }
  if (ex.empty()) return true;
  for (const auto& e : ex)
    if (!e.inline_data) return false;
  return true;
}

}  // namespace vp::fs
