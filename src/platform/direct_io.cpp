#include "platform/direct_io.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vp::fs {

int reopen_direct_write(int fd, Fd& out) {
  // The /proc link leads to the very object the descriptor holds, whatever
  // its name is now; no O_CREAT, no O_TRUNC: the file is written in place.
  int nfd = ::open(descriptor_path(fd).c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC | O_NOCTTY);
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
