#include "platform/fs_journal.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "platform/volume.h"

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

bool folder_keeps_old_names(int dir, const std::string& fs_type) {
  if (fs_type == "xfs") return true;
  if (fs_type != "ext4" && fs_type != "ext3") return false;
  unsigned flags = 0;
  if (::ioctl(dir, FS_IOC_GETFLAGS, &flags) != 0) return false;
  return (flags & FS_INDEX_FL) != 0;
}

JournalInfo ext4_journal_of(int fd) {
  const VolumeInfo v = current_volume(fd);
  if (v.fs_type != "ext4" && v.fs_type != "ext3") return {};
  struct stat st;
  if (::fstat(fd, &st) != 0) return {};
  // The device of the mount, by its numbers: a source path in the mount
  // table may name something else by now.
  std::string dev;
  for (const MountEntry& m : list_mounts())
    if (m.device == static_cast<uint64_t>(st.st_dev) && !m.source.empty() && m.source[0] == '/') dev = m.source;
  if (dev.empty()) return {};
  Fd d(::open(dev.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!d.valid()) return {};
  struct stat ds;
  if (::fstat(d.get(), &ds) != 0 || !S_ISBLK(ds.st_mode) || ds.st_rdev != st.st_dev) return {};
  unsigned char sb[1024];
  if (::pread(d.get(), sb, sizeof sb, 1024) != static_cast<ssize_t>(sizeof sb)) return {};
  return parse_ext4_superblock(sb, sizeof sb);
}

}  // namespace vp::fs
