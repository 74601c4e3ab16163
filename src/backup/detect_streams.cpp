// SPDX-License-Identifier: GPL-3.0-or-later
// The stream lister library. It reads; it never writes. Paths are followed:
// the engine hands it the /proc path of a descriptor it already holds, so the
// listing is of exactly the item being erased.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "stream_id.h"

namespace {

uint32_t kind_of(const std::string& name) {
  auto starts = [&](const char* p) { return name.rfind(p, 0) == 0; };
  if (starts("user.")) return 4;
  if (starts("security.") || starts("system.")) return 3;
  return 2;
}

bool names_of(const char* path, std::vector<std::string>& out) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t n = ::listxattr(path, nullptr, 0);
    if (n < 0) return errno == ENOTSUP;
    std::string buf(static_cast<size_t>(n), '\0');
    if (n == 0) return true;
    ssize_t got = ::listxattr(path, buf.data(), buf.size());
    if (got < 0) {
      if (errno == ERANGE) continue;
      return false;
    }
    buf.resize(static_cast<size_t>(got));
    for (size_t pos = 0; pos < buf.size();) {
      size_t end = buf.find('\0', pos);
      if (end == std::string::npos) end = buf.size();
      if (end > pos) out.push_back(buf.substr(pos, end - pos));
      pos = end + 1;
    }
    return true;
  }
  return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t DetectStreams(const char* path,
                                                                       vp::StreamCallback callback) {
  if (path == nullptr || callback == nullptr) return -1;
  struct stat st {};
  if (::stat(path, &st) != 0) return -1;
  std::vector<std::string> names;
  if (!names_of(path, names)) return -1;
  int32_t count = 0;
  vp::StreamID rec;
  // Only a regular file gets a data record (kind 1, its byte size, no name) ahead of its
  // attributes; a folder or other item reports attributes alone.
  if (S_ISREG(st.st_mode)) {
    std::memset(&rec, 0, sizeof rec);
    rec.kind = 1;
    rec.size = static_cast<uint64_t>(st.st_size);
    callback(&rec);
    ++count;
  }
  for (const auto& name : names) {
    // The record is reused for each name, so zeroing it keeps bytes of a longer earlier name out
    // of this one.
    std::memset(&rec, 0, sizeof rec);
    rec.kind = kind_of(name);
    ssize_t sz = ::getxattr(path, name.c_str(), nullptr, 0);
    // A failed size query returns -1, which is reported as size 0.
    rec.size = sz > 0 ? static_cast<uint64_t>(sz) : 0;
    // A name longer than 256 bytes is cut to 256 units; each byte fills one 16-bit unit, so a
    // 10-byte name gives name_bytes 20.
    size_t units = name.size() < vp::kStreamNameUnits ? name.size() : vp::kStreamNameUnits;
    for (size_t i = 0; i < units; ++i) rec.name[i] = static_cast<unsigned char>(name[i]);
    rec.name_bytes = static_cast<uint32_t>(units * 2);
    callback(&rec);
    ++count;
  }
  return count;
}
