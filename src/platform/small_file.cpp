#include "platform/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs_handle.h"

namespace vp {

int read_small_file(const std::string& path, std::size_t limit, std::string& out) {
  out.clear();
  if (path.empty()) return ENOENT;
  fs::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return ENODEV;
  if (static_cast<unsigned long long>(st.st_size) > limit) return EFBIG;
  // The size is only a hint: the file may grow while it is read.
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      out.clear();
      return err;
    }
    if (n == 0) return 0;
    if (out.size() + static_cast<std::size_t>(n) > limit) {
      out.clear();
      return EFBIG;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
}

bool is_missing_file_error(int err) { return err == ENOENT || err == ENOTDIR; }

}  // namespace vp
