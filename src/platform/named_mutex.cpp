// SPDX-License-Identifier: GPL-3.0-or-later
// Named mutexes as open-file-description locks on lock files.
//
// OFD locks rather than flock: F_OFD_GETLK answers "is it held?" without
// taking the lock, so asking never makes a concurrent create fail. Like
// flock locks they belong to the open file, are released when the holder
// dies, and two opens in one process conflict as two processes do.
#include "platform/named_mutex.h"
#include "platform/fs_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/sys_calls.h"

namespace vp {
namespace {

std::string folder_error(const std::string& folder, const char* what) {
  return folder + ": " + what;
}

// Makes (or checks) a private folder: ours, a real folder, closed to others.
bool ensure_private_folder(const std::string& folder, std::string& error) {
  if (sys::mkdirat(AT_FDCWD, folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder_error(folder, std::strerror(errno));
    return false;
  }
  struct stat st{};
  if (::lstat(folder.c_str(), &st) != 0) {
    error = folder_error(folder, std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = folder_error(folder, "not a folder (a link or file stands in its place)");
    return false;
  }
  if (st.st_uid != fs::current_user_id()) {
    error = folder_error(folder, "owned by another user");
    return false;
  }
  if ((st.st_mode & 077) != 0 && sys::fchmodat(AT_FDCWD, folder.c_str(), 0700, 0) != 0) {
    error = folder_error(folder, "open to other users and cannot be closed");
    return false;
  }
  return true;
}

struct flock whole_file_lock(short type) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  return fl;
}

// Opens the lock file of a name; -1 with the reason in error.
int open_lock_file(std::string_view name, std::string& error) {
  if (name.empty() || name.size() > max_object_name) {
    error = "invalid object name (empty or longer than " + std::to_string(max_object_name) + " bytes)";
    return -1;
  }
  std::string folder = named_object_folder(&error);
  if (folder.empty()) return -1;
  std::string path = folder + "/" + escape_object_name(name) + ".lock";
  int fd = sys::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) error = path + ": " + std::strerror(errno);
  return fd;
}

}  // namespace

std::string named_object_folder(std::string* error) {
  const uid_t uid = fs::current_user_id();
  std::vector<std::string> folders;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    // The session's own folder, which no other account can write into.
    folders.push_back(std::string(runtime) + "/velmar-purgo");
  } else {
    folders.push_back("/tmp/velmar-purgo-" + std::to_string(uid));
    // Another account can take the name under /tmp first (a folder, a
    // link): then a folder where only this account can make names. Every
    // process of the account finds the same one, so the locks still keep
    // runs apart.
    if (uid == 0) folders.push_back("/run/velmar-purgo");
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
      struct stat st {};
      if (::lstat(home, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 022) == 0)
        folders.push_back(std::string(home) + "/.velmar-purgo-run");
    }
  }
  std::string reasons;
  for (const std::string& folder : folders) {
    std::string err;
    if (ensure_private_folder(folder, err)) return folder;
    reasons += (reasons.empty() ? "" : "; ") + err;
  }
  if (error) *error = reasons;
  return {};
}

std::string escape_object_name(std::string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

NamedMutex::Result NamedMutex::create(std::string_view name, std::string* error) {
  release();
  std::string err;
  int fd = open_lock_file(name, err);
  if (fd < 0) {
    if (error) *error = err;
    return Result::failed;
  }
  struct flock fl = whole_file_lock(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    int e = errno;
    ::close(fd);
    if (e == EAGAIN || e == EACCES) return Result::exists;
    if (error) *error = std::string(name) + ": " + std::strerror(e);
    return Result::failed;
  }
  // The lock file is never removed: unlinking it while another process waits
  // on the old inode would let two holders exist at once.
  fd_ = fd;
  name_ = std::string(name);
  return Result::acquired;
}

bool NamedMutex::exists(std::string_view name) {
  std::string err;
  int fd = open_lock_file(name, err);
  if (fd < 0) return false;
  struct flock fl = whole_file_lock(F_WRLCK);
  bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

void NamedMutex::release() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing the only descriptor drops the lock
    fd_ = -1;
  }
  name_.clear();
}

}  // namespace vp
