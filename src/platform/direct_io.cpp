// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/direct_io.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/sys_calls.h"

namespace vp::fs {

namespace {

// Direct writes only where the kernel's own block file systems take them.
// FUSE file systems may accept the flag and then mishandle a file open
// through two descriptors (fusefat leaves a deleted fill file's clusters
// counted as used); tmpfs refuses it anyway.
bool takes_direct_writes(int fd) {
  struct statfs st {};
  if (::fstatfs(fd, &st) != 0) return false;
  switch (static_cast<unsigned long>(st.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 share it
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

int reopen_direct_write(int fd, Fd& out) {
  if (!takes_direct_writes(fd)) return EOPNOTSUPP;
  // The /proc link leads to the very object the descriptor holds, whatever
  // its name is now; no O_CREAT, no O_TRUNC: the file is written in place.
  int nfd = sys::open(descriptor_path(fd).c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC | O_NOCTTY);
  if (nfd < 0) return errno;
  out.reset(nfd);
  return 0;
}

void AlignedMemory::Free::operator()(uint8_t* p) const { std::free(p); }

AlignedMemory::AlignedMemory(std::size_t bytes, bool zeroed) {
  size_ = (bytes + kDirectAlignment - 1) / kDirectAlignment * kDirectAlignment;
  if (size_ == 0) size_ = kDirectAlignment;
  void* p = std::aligned_alloc(kDirectAlignment, size_);
  if (p == nullptr) throw std::bad_alloc();
  if (zeroed) std::memset(p, 0, size_);
  data_.reset(static_cast<uint8_t*>(p));
}

}  // namespace vp::fs
