// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/entropy.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "platform/sys_calls.h"

namespace vp {

namespace {

// Older kernels or seccomp sandboxes may refuse getrandom(2); /dev/urandom
// gives the same pool there.
bool read_urandom(unsigned char* p, std::size_t n) {
  int fd = sys::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  // A read may return fewer bytes than asked, so reading goes on from where it stopped; EINTR
  // retries, and end of file or an error fails the whole fill.
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = false;
      break;
    }
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  ::close(fd);
  return ok;
}

}  // namespace

void os_entropy(void* out, std::size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    ssize_t r = ::getrandom(p, n, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      // Only these two errors fall back, and the fallback fills just the bytes still missing from
      // p; if it also fails, the error is thrown.
      if (errno == ENOSYS || errno == EPERM) {
        if (read_urandom(p, n)) return;
      }
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    // getrandom may return fewer bytes than asked, so the loop continues with the remainder.
    p += r;
    n -= static_cast<std::size_t>(r);
  }
}

}  // namespace vp
