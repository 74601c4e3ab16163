// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs_journal.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "platform/volume.h"
#include "platform/sys_calls.h"

namespace vp::fs {

namespace {

uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr size_t kMagic = 0x38;
constexpr size_t kLogBlockSize = 0x18;
constexpr size_t kFeatureCompat = 0x5C;
constexpr uint32_t kHasJournal = 0x4;
constexpr size_t kJournalInum = 0xE0;
constexpr size_t kJournalDev = 0xE4;
constexpr size_t kJnlBackupType = 0xFD;
// A copy of the journal inode's block map and size kept in the superblock:
// words 15 and 16 are the high and low halves of the journal's size.
constexpr size_t kJnlBlocks = 0x10C;
constexpr uint8_t kJnlBackupBlocks = 1;

}  // namespace

JournalInfo parse_ext4_superblock(const unsigned char* sb, size_t n) {
  JournalInfo j;
  if (n < 1024 || le16(sb + kMagic) != 0xEF53) return j;
  const uint32_t log = le32(sb + kLogBlockSize);
  if (log > 6) return j;
  j.block_size = 1024u << log;
  if ((le32(sb + kFeatureCompat) & kHasJournal) == 0) return j;
  if (le32(sb + kJournalInum) == 0) {
    j.external = le32(sb + kJournalDev) != 0;
    return j;
  }
  if (sb[kJnlBackupType] != kJnlBackupBlocks) return j;
  const uint64_t high = le32(sb + kJnlBlocks + 15 * 4), low = le32(sb + kJnlBlocks + 16 * 4);
  j.bytes = high << 32 | low;
  j.internal = j.bytes > 0;
  return j;
}

bool kernel_at_least(const std::string& release, int major, int minor) {
  int a = 0, b = 0;
  if (std::sscanf(release.c_str(), "%d.%d", &a, &b) != 2) return false;
  return a > major || (a == major && b >= minor);
}

int checkpoint_journal(int fd) {
  // EXT4_IOC_CHECKPOINT (Linux 5.13), not in every system's headers; no
  // flags: the journal is only written back to the blocks' homes.
  constexpr unsigned long kCheckpoint = _IOW('f', 43, uint32_t);
  uint32_t flags = 0;
  return sys::ioctl(fd, kCheckpoint, &flags) == 0 ? 0 : errno;
}

bool folder_keeps_old_names(int dir, const std::string& fs_type) {
  (void)dir;
  if (fs_type == "xfs") return true;
  if (fs_type != "ext4" && fs_type != "ext3") return false;
  // The ext4 driver clears a removed entry (name and all) in its block since
  // 2022; older kernels leave the name behind the previous entry, in linear
  // and hashed folders alike. Releases before 6.0 count as old.
  struct utsname u {};
  if (::uname(&u) != 0) return true;
  return !kernel_at_least(u.release, 6, 0);
}

namespace {

// The device of the volume holding `fd`, opened read-only, when the volume
// is of type `type` (or `alt`); `dev` gets its path, `err` why a device
// of that type cannot be opened.
Fd open_volume_device(int fd, const char* type, const char* alt, std::string& dev, int& err) {
  err = 0;
  const VolumeInfo v = current_volume(fd);
  if (v.fs_type != type && v.fs_type != alt) return Fd();
  err = ENODEV;
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fd();
  // The device of the mount, by its numbers: a source path in the mount
  // table may name something else by now.
  dev.clear();
  for (const MountEntry& m : list_mounts())
    if (m.device == static_cast<uint64_t>(st.st_dev) && !m.source.empty() && m.source[0] == '/') dev = m.source;
  if (dev.empty()) return Fd();
  Fd d(sys::open(dev.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!d.valid()) {
    err = errno;
    return Fd();
  }
  struct stat ds;
  if (::fstat(d.get(), &ds) != 0 || !S_ISBLK(ds.st_mode) || ds.st_rdev != st.st_dev) return Fd();
  err = 0;
  return d;
}

uint32_t be32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}
uint64_t be64(const unsigned char* p) { return static_cast<uint64_t>(be32(p)) << 32 | be32(p + 4); }

}  // namespace

namespace {

// What ext4 says of the volume of device `device` itself: false when it has
// no journal thread, so no journal ("<none>"); true when it has one or
// cannot tell.
bool ext4_may_have_journal(uint64_t device) {
  char link[64];
  std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(device), minor(device));
  char target[512];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return true;
  target[n] = '\0';
  const std::string t(target);
  const std::string task = "/sys/fs/ext4/" + t.substr(t.rfind('/') + 1) + "/journal_task";
  Fd f(sys::open(task.c_str(), O_RDONLY | O_CLOEXEC));
  if (!f.valid()) return true;
  char buf[32] = {};
  if (::read(f.get(), buf, sizeof buf - 1) <= 0) return true;
  return std::string(buf).rfind("<none>", 0) != 0;
}

}  // namespace

JournalInfo ext4_journal_of(int fd) {
  struct stat st;
  // No journal thread: no journal in use. Whether the superblock still names
  // one is asked where the device can be read; else there is nothing to do.
  const bool no_thread = ::fstat(fd, &st) == 0 && !ext4_may_have_journal(st.st_dev);
  std::string dev;
  int err = 0;
  Fd d = open_volume_device(fd, "ext4", "ext3", dev, err);
  JournalInfo none;
  none.unreadable = no_thread ? 0 : err;
  if (!d.valid()) return none;
  unsigned char sb[1024];
  if (::pread(d.get(), sb, sizeof sb, 1024) != static_cast<ssize_t>(sizeof sb)) {
    none.unreadable = no_thread ? 0 : EIO;
    return none;
  }
  JournalInfo j = parse_ext4_superblock(sb, sizeof sb);
  if (!no_thread) return j;
  if (!j.internal) return {};
  j.internal = false;
  j.not_in_use = true;
  return j;
}

JournalInfo parse_xfs_superblock(const unsigned char* sb, size_t n) {
  JournalInfo j;
  if (n < 128 || be32(sb) != 0x58465342) return j;  // "XFSB"
  j.block_size = be32(sb + 4);
  // A log inside the data section starts at a block other than 0.
  const uint64_t log_start = be64(sb + 48);
  j.bytes = static_cast<uint64_t>(be32(sb + 96)) * j.block_size;
  j.internal = log_start != 0 && j.bytes > 0;
  j.external = log_start == 0;
  return j;
}

JournalInfo xfs_log_of(int fd) {
  std::string dev;
  int err = 0;
  Fd d = open_volume_device(fd, "xfs", "xfs", dev, err);
  JournalInfo none;
  none.unreadable = err;
  if (!d.valid()) return none;
  unsigned char sb[128];
  if (::pread(d.get(), sb, sizeof sb, 0) != static_cast<ssize_t>(sizeof sb)) {
    none.unreadable = EIO;
    return none;
  }
  JournalInfo j = parse_xfs_superblock(sb, sizeof sb);
  const std::string name = dev.substr(dev.rfind('/') + 1);
  j.head_file = "/sys/fs/xfs/" + name + "/log/log_head_lsn";
  uint64_t at = 0;
  // Without the head the progress cannot be told.
  if (!log_head(j, at)) {
    j.internal = false;
    j.unreadable = ENOENT;
  }
  return j;
}

bool log_head(const JournalInfo& j, uint64_t& position) {
  if (j.head_file.empty() || j.bytes == 0) return false;
  Fd f(sys::open(j.head_file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!f.valid()) return false;
  char buf[64] = {};
  const ssize_t n = ::read(f.get(), buf, sizeof buf - 1);
  if (n <= 0) return false;
  unsigned long long cycle = 0, block = 0;
  if (std::sscanf(buf, "%llu:%llu", &cycle, &block) != 2) return false;
  position = cycle * (j.bytes / 512) + block;
  return true;
}

}  // namespace vp::fs
