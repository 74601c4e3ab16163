// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shared_memory.h"
#include "platform/fs_handle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/named_mutex.h"
#include "platform/sys_calls.h"

namespace vp {
namespace {

// Names are this user's, and within them those of one folder of named
// objects (one session): the named mutexes that guard a mailbox live in that
// folder, so the objects they guard must be the same session's.
std::string user_prefix() {
  // The name is keyed by user id and then, when named_object_folder gives a folder, by a hash of
  // that folder's path, so two sessions of one user get different names. The hash is written as
  // eight hex digits and a dash, so the prefix has the same length for every folder.
  std::string prefix = "velmar-purgo-" + std::to_string(fs::current_user_id()) + "-";
  const std::string folder = named_object_folder();
  if (!folder.empty()) {
    uint32_t h = 2166136261u;  // FNV-1a of the folder's path
    for (unsigned char c : folder) h = (h ^ c) * 16777619u;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x-", h);
    prefix += buf;
  }
  return prefix;
}

// Only uppercase hex digits are accepted, so "%2F" decodes (2 * 16 + 15 = 47) but "%2f" makes
// unescape fail.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The inverse of escape_object_name; false for a name it cannot have made.
bool unescape(std::string_view in, std::string& out) {
  // An escape needs two more characters after the '%'. A '%' in the last two places, as in "ab%4",
  // fails instead of reading past the end.
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size()) return false;
    const int hi = hex_value(in[i + 1]);
    const int lo = hex_value(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::string errno_text(const std::string& what, int e) { return what + ": " + std::strerror(e); }

}  // namespace

// The leading "/" makes the name a single-component POSIX shared memory name, as shm_open expects.
std::string shared_memory_system_name(std::string_view name) {
  return "/" + user_prefix() + escape_object_name(name);
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      system_name_(std::move(other.system_name_)),
      owner_(std::exchange(other.owner_, false)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  // A self-move must not close the mapping it is about to keep.
  if (this != &other) {
    close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    system_name_ = std::move(other.system_name_);
    owner_ = std::exchange(other.owner_, false);
  }
  return *this;
}

SharedMemory::Result SharedMemory::create(std::string_view name, std::size_t size, std::string* error) {
  close();
  // The length limit applies to the caller's name before escaping and prefixing.
  if (name.empty() || name.size() > max_object_name || size == 0) {
    if (error) *error = "invalid shared memory name or size";
    return Result::failed;
  }
  const std::string sys = shared_memory_system_name(name);
  // O_EXCL makes an existing object of the name fail with EEXIST rather than be reused, and that
  // case is reported as exists.
  const int fd = ::shm_open(sys.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int e = errno;
    if (error) *error = errno_text(sys, e);
    return e == EEXIST ? Result::exists : Result::failed;
  }
  // A umask cannot widen 0600, but an odd one could narrow it to nothing.
  sys::fchmod(fd, 0600);
  // ftruncate gives the new object its size, and the new bytes read as zero. Because this call
  // made the name, a failure removes it again, so no empty object is left behind.
  if (sys::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    const int e = errno;
    ::close(fd);
    ::shm_unlink(sys.c_str());
    if (error) *error = errno_text(sys, e);
    return Result::failed;
  }
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // errno is saved before close() can overwrite it; it is only used when mmap failed.
  const int e = errno;
  ::close(fd);
  if (p == MAP_FAILED) {
    ::shm_unlink(sys.c_str());
    if (error) *error = errno_text(sys, e);
    return Result::failed;
  }
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  system_name_ = sys;
  owner_ = true;
  return Result::ok;
}

SharedMemory::Result SharedMemory::open(std::string_view name, std::size_t size, bool read_only, std::string* error) {
  close();
  if (name.empty() || name.size() > max_object_name || size == 0) {
    if (error) *error = "invalid shared memory name or size";
    return Result::failed;
  }
  const std::string sys = shared_memory_system_name(name);
  // O_NOFOLLOW refuses a symbolic link in place of the object, and the mode argument is unused
  // since nothing is created.
  const int fd = ::shm_open(sys.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) {
    const int e = errno;
    if (error) *error = errno_text(sys, e);
    return e == ENOENT ? Result::missing : Result::failed;
  }
  struct stat st{};
  // The object must be a regular file of this user and at least as large as the caller asks.
  // Otherwise another user's or a short object could be mapped, and reading past its end would
  // fault.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != fs::current_user_id() ||
      st.st_size < static_cast<off_t>(size)) {
    ::close(fd);
    if (error) *error = sys + ": not an object of this user, or too small";
    return Result::foreign;
  }
  // Only `size` bytes are mapped, even when the object is larger.
  void* p = ::mmap(nullptr, size, read_only ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const int e = errno;
  ::close(fd);
  if (p == MAP_FAILED) {
    if (error) *error = errno_text(sys, e);
    return Result::failed;
  }
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  system_name_ = sys;
  owner_ = false;
  return Result::ok;
}

bool SharedMemory::remove_stale(std::string_view name) {
  const std::string sys = shared_memory_system_name(name);
  const int fd = ::shm_open(sys.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  // A name that does not exist counts as success: nothing of ours is left.
  if (fd < 0) return errno == ENOENT;
  struct stat st{};
  const bool ours = ::fstat(fd, &st) == 0 && st.st_uid == fs::current_user_id();
  ::close(fd);
  if (!ours) return false;
  // ENOENT here means another process unlinked it between the open and the unlink, which still
  // leaves nothing.
  return ::shm_unlink(sys.c_str()) == 0 || errno == ENOENT;
}

// close() can be called any number of times. After the first call the fields are empty, so nothing
// is unmapped or unlinked twice.
void SharedMemory::close() {
  if (data_ != nullptr) ::munmap(data_, size_);
  if (owner_ && !system_name_.empty()) ::shm_unlink(system_name_.c_str());
  data_ = nullptr;
  size_ = 0;
  owner_ = false;
  system_name_.clear();
}

std::vector<std::string> list_shared_memory(std::string_view prefix) {
  std::vector<std::string> names;
  // Each shared memory object appears as a file in /dev/shm, under its name without the leading
  // "/".
  DIR* dir = ::opendir("/dev/shm");
  if (dir == nullptr) return names;
  const std::string mine = user_prefix();
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view file(d->d_name);
    // Other users' and other sessions' objects do not start with this prefix and are skipped.
    if (file.compare(0, mine.size(), mine) != 0) continue;
    std::string name;
    // Entries that unescape rejects are skipped, so a malformed name is never reported.
    if (!unescape(file.substr(mine.size()), name)) continue;
    // An empty prefix matches every name of this user and session.
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace vp
