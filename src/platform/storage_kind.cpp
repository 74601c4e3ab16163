// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/storage_kind.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace vp::fs {

namespace {

namespace sfs = std::filesystem;

// One mountinfo line kept as its device number, its file-system type and both option lists;
// `device` is compared with st_dev values taken from stat.
struct Mount {
  uint64_t device = 0;
  std::string fs_type;
  std::string options;  // per-mount and file-system options, comma-joined
};

// An empty string also stands for a missing or unreadable file, and callers treat empty as "not
// there".
std::string first_line(const sfs::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

// Each line holds: id, parent, major:minor, root, mount point, per-mount options, optional fields
// up to "-", then type, source and super options. A line whose major:minor does not parse is
// skipped.
std::vector<Mount> parse_mounts(const std::string& text) {
  std::vector<Mount> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string id, parent, majmin, root, point, options, field;
    ls >> id >> parent >> majmin >> root >> point >> options;
    while (ls >> field && field != "-") {
    }
    Mount m;
    std::string source, super;
    ls >> m.fs_type >> source >> super;
    unsigned maj = 0, min = 0;
    if (std::sscanf(majmin.c_str(), "%u:%u", &maj, &min) != 2) continue;
    m.device = makedev(maj, min);
    // Both lists are joined so that either can carry the flag, e.g. "rw,relatime" and "rw,discard"
    // give "rw,relatime,rw,discard".
    m.options = options + "," + super;
    out.push_back(std::move(m));
  }
  return out;
}

// Matches whole items only: "nodiscard" does not count as "discard".
bool has_option(const std::string& options, const std::string& name) {
  std::istringstream in(options);
  std::string o;
  while (std::getline(in, o, ','))
    if (o == name) return true;
  return false;
}

class Walk {
 public:
  Walk(const StorageSources& s, std::vector<Mount> mounts) : s_(s), mounts_(std::move(mounts)) {}

  // `mount_dev`: the device of the mount whose options say whether discards
  // are sent (the volume's, or for a loop image the backing file's).
  StorageFinding device(uint64_t dev, uint64_t mount_dev, int depth) {
    // Past eight nested steps (loop on device-mapper on loop and so on) the answer is no finding,
    // so a looping chain cannot recurse without end.
    if (depth > 8) return {};
    char majmin[32];
    std::snprintf(majmin, sizeof majmin, "%u:%u", major(dev), minor(dev));
    std::error_code ec;
    // canonical() resolves the /sys/dev/block link to the device's real folder, which is why
    // parent_path() of a partition lands on its disk.
    sfs::path dir = sfs::canonical(sfs::path(s_.sys_root) / "dev" / "block" / majmin, ec);
    if (ec) return {};
    return block(dir, mount_dev, depth);
  }

 private:
  StorageFinding block(sfs::path dir, uint64_t mount_dev, int depth) {
    std::error_code ec;
    // A partition speaks for its disk, whose folder holds it.
    if (sfs::exists(dir / "partition", ec)) dir = dir.parent_path();
    const std::string name = dir.filename().string();
    const std::string backing = first_line(dir / "loop" / "backing_file");
    if (!backing.empty()) return loop(backing, depth);
    // is_empty() on a missing slaves folder sets `ec`; it is cleared so the folder scan below
    // starts clean.
    if (sfs::exists(dir / "dm", ec) || !sfs::is_empty(dir / "slaves", ec)) {
      if (ec) ec.clear();
      std::vector<sfs::path> slaves;
      for (const auto& e : sfs::directory_iterator(dir / "slaves", ec)) slaves.push_back(e.path());
      // A thin volume's slave is its pool ("...-tpool").
      for (const auto& sl : slaves) {
        const std::string dm_name = first_line(sl / "dm" / "name");
        // The size test keeps a bare "-tpool" from matching. The name reported is this device's dm
        // name, or its sysfs folder name when that is empty.
        if (dm_name.size() > 6 && dm_name.ends_with("-tpool"))
          return {NotInPlace::kThinVolume, first_line(dir / "dm" / "name").empty() ? name : first_line(dir / "dm" / "name"), {}};
      }
      // Slaves are tried in folder order with the same mount device, and the first one with a
      // finding wins.
      for (const auto& sl : slaves) {
        unsigned maj = 0, min = 0;
        if (std::sscanf(first_line(sl / "dev").c_str(), "%u:%u", &maj, &min) != 2) continue;
        StorageFinding f = device(makedev(maj, min), mount_dev, depth + 1);
        if (f.why != NotInPlace::kNone) return f;
      }
      // When no slave gave a finding, the stacked device's own discard support decides. With no
      // slaves at all, the rotational test below decides.
      if (!slaves.empty()) return discard(dir, mount_dev, name);
    }
    // Only an exact "0" counts, so a missing file (empty) never marks a device as non-rotational.
    if (first_line(dir / "queue" / "rotational") == "0") return {NotInPlace::kNonRotational, name, {}};
    return discard(dir, mount_dev, name);
  }

  // Discards reach the device only where the file system sends them.
  StorageFinding discard(const sfs::path& dir, uint64_t mount_dev, const std::string& name) {
    // An absent value or 0 means the device takes no discards, so mount options do not matter.
    const std::string max = first_line(dir / "queue" / "discard_max_bytes");
    if (max.empty() || max == "0") return {};
    for (const Mount& m : mounts_)
      if (m.device == mount_dev && has_option(m.options, "discard")) return {NotInPlace::kDiscard, name, {}};
    return {};
  }

  StorageFinding loop(std::string backing, int depth) {
    const std::string deleted = " (deleted)";
    // The kernel adds " (deleted)" to the backing path of an unlinked image. The suffix is cut so
    // that stat reaches the path.
    if (backing.ends_with(deleted)) backing.resize(backing.size() - deleted.size());
    uint64_t dev = 0;
    if (stat_device(backing, dev) != 0) return {};
    for (const Mount& m : mounts_)
      if (m.device == dev && (m.fs_type == "btrfs" || m.fs_type == "zfs" || m.fs_type == "bcachefs"))
        return {NotInPlace::kImageOnCow, m.fs_type, backing};
    // The backing file's device is both the device to walk and the mount whose options decide
    // discards.
    StorageFinding f = device(dev, dev, depth + 1);
    // A deeper loop has already named its own image; only an empty one is filled in.
    if (f.why != NotInPlace::kNone && f.image.empty()) f.image = backing;
    return f;
  }

  int stat_device(const std::string& path, uint64_t& dev) {
    if (s_.device_of) return s_.device_of(path, dev);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    dev = st.st_dev;
    return 0;
  }

  const StorageSources& s_;
  std::vector<Mount> mounts_;
};

}  // namespace

StorageFinding overwrite_in_place(uint64_t device, const StorageSources& sources) {
  std::string text = sources.mountinfo;
  if (text.empty()) {
    std::ifstream in("/proc/self/mountinfo");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Walk walk(sources, parse_mounts(text));
  // A FUSE block mount has an anonymous device number: its source device
  // is the one to walk.
  char majmin[32];
  std::snprintf(majmin, sizeof majmin, "%u:%u", major(device), minor(device));
  std::error_code ec;
  // A device number with no sysfs entry is matched against mountinfo by major:minor and a /dev/
  // source. That node's st_rdev is then walked, while discard options are still looked up on the
  // original mount.
  if (!sfs::exists(sfs::path(sources.sys_root) / "dev" / "block" / majmin, ec)) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      std::string id, parent, mm, root, point, options, field, type, source;
      ls >> id >> parent >> mm >> root >> point >> options;
      while (ls >> field && field != "-") {
      }
      ls >> type >> source;
      if (mm != majmin || source.rfind("/dev/", 0) != 0) continue;
      struct stat st {};
      // With a test hook there are no real device nodes to stat, so there is no finding.
      if (sources.device_of) break;  // fake trees give no device nodes
      if (::stat(source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) return walk.device(st.st_rdev, device, 0);
    }
    return {};
  }
  return walk.device(device, device, 0);
}

}  // namespace vp::fs
