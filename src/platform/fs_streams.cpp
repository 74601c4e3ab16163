// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs_streams.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <vector>

#include "platform/sys_calls.h"

namespace vp::fs {

int list_streams(int fd, std::vector<std::string>& names) {
  names.clear();
  // Up to four rounds, because the list may grow between asking its size and reading it; after
  // four ERANGE results in a row, ERANGE is returned.
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t n = ::flistxattr(fd, nullptr, 0);
    // A file system without extended attributes counts as having no streams, not as an error.
    if (n < 0) return errno == ENOTSUP ? 0 : errno;
    if (n == 0) return 0;
    std::string buf(static_cast<size_t>(n), '\0');
    ssize_t got = ::flistxattr(fd, buf.data(), buf.size());
    if (got < 0) {
      if (errno == ERANGE) continue;  // grew meanwhile
      return errno;
    }
    // The second call may return less than the size first reported, so only the bytes it actually
    // wrote are kept.
    buf.resize(static_cast<size_t>(got));
    size_t pos = 0;
    // Each name in the buffer ends with a zero byte, e.g. "user.a\0user.bc\0" gives "user.a" and
    // "user.bc"; empty pieces are skipped, and a last name without its zero is still taken.
    while (pos < buf.size()) {
      size_t end = buf.find('\0', pos);
      if (end == std::string::npos) end = buf.size();
      if (end > pos) names.push_back(buf.substr(pos, end - pos));
      pos = end + 1;
    }
    return 0;
  }
  return ERANGE;
}

int stream_size(int fd, const std::string& name, uint64_t& size) {
  ssize_t n = ::fgetxattr(fd, name.c_str(), nullptr, 0);
  if (n < 0) return errno;
  size = static_cast<uint64_t>(n);
  return 0;
}

int read_stream(int fd, const std::string& name, std::string& value) {
  // Same retry scheme as list_streams: the value may grow between the size query and the read.
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t n = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (n < 0) return errno;
    value.assign(static_cast<size_t>(n), '\0');
    // An empty value needs no second call and leaves `value` as an empty string.
    if (n == 0) return 0;
    ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0) {
      if (errno == ERANGE) continue;
      return errno;
    }
    value.resize(static_cast<size_t>(got));
    return 0;
  }
  return ERANGE;
}

int rewrite_stream(int fd, const std::string& name, const void* data, size_t n) {
  return sys::fsetxattr(fd, name.c_str(), data, n, XATTR_REPLACE) == 0 ? 0 : errno;
}

int put_stream(int fd, const std::string& name, const void* data, size_t n) {
  return sys::fsetxattr(fd, name.c_str(), data, n, 0) == 0 ? 0 : errno;
}

int remove_stream(int fd, const std::string& name) {
  return sys::fremovexattr(fd, name.c_str()) == 0 ? 0 : errno;
}

int stream_blocks(int fd, std::vector<Extent>& out) {
  out.clear();
  constexpr unsigned kBatch = 32;
  // A single request with room for 32 extents; no further batches are asked for.
  std::vector<char> buf(sizeof(struct fiemap) + kBatch * sizeof(struct fiemap_extent), 0);
  auto* fm = reinterpret_cast<struct fiemap*>(buf.data());
  fm->fm_start = 0;
  fm->fm_length = FIEMAP_MAX_OFFSET;
  // XATTR maps the attribute space instead of the file's data; SYNC has pending writes placed
  // before mapping.
  fm->fm_flags = FIEMAP_FLAG_XATTR | FIEMAP_FLAG_SYNC;
  fm->fm_extent_count = kBatch;
  // ENOTTY and EBADR mean the file system cannot map attribute space this way; both become
  // EOPNOTSUPP, the header's "cannot tell".
  if (sys::ioctl(fd, FS_IOC_FIEMAP, fm) != 0) return errno == ENOTTY || errno == EBADR ? EOPNOTSUPP : errno;
  for (unsigned i = 0; i < fm->fm_mapped_extents; ++i) {
    const auto& e = fm->fm_extents[i];
    // Inline or unaligned extents lie inside the item's own record, not in separate blocks, so
    // they are left out.
    if (e.fe_flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_NOT_ALIGNED)) continue;
    Extent x;
    x.logical = e.fe_logical;
    x.physical = e.fe_physical;
    x.length = e.fe_length;
    out.push_back(x);
  }
  return 0;
}

int stream_kind_of_name(const std::string& name) {
  auto starts = [&](const char* p) { return name.rfind(p, 0) == 0; };
  if (starts("user.")) return 4;
  if (starts("security.") || starts("system.")) return 3;
  // Trusted names and names with any other prefix both give 2.
  if (starts("trusted.")) return 2;
  return 2;
}

}  // namespace vp::fs
