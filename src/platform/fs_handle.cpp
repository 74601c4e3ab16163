// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs_handle.h"
#include "platform/sys_calls.h"

#include "platform/fs_protect.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vp::fs {

void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int Fd::close_checked() {
  const int fd = fd_;
  fd_ = -1;
  if (fd < 0) return EBADF;
  return sys::close(fd) == 0 ? 0 : errno;
}

namespace {

ItemKind kind_of_mode(mode_t m) {
  if (S_ISREG(m)) return ItemKind::kFile;
  if (S_ISDIR(m)) return ItemKind::kFolder;
  if (S_ISLNK(m)) return ItemKind::kLink;
  return ItemKind::kSpecial;
}

int fill_info(int dir, const char* name, int flags, ItemInfo& out) {
  struct statx sx {};
  if (::statx(dir, name, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_MNT_ID | STATX_BTIME, &sx) != 0)
    return errno;
  out.kind = kind_of_mode(sx.stx_mode);
  out.size = sx.stx_size;
  out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out.inode = sx.stx_ino;
  out.mount_id = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
  out.links = sx.stx_nlink;
  out.mode = sx.stx_mode;
  out.owner = sx.stx_uid;
  out.modified = sx.stx_mtime.tv_sec;
  out.accessed = sx.stx_atime.tv_sec;
  out.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : 0;
  return 0;
}

int reopen(int fd, int flags, Fd& out) {
  // The /proc link of a descriptor leads to the object it holds, whatever
  // its name is now; access rights are checked again against the inode.
  int nfd = sys::open(descriptor_path(fd).c_str(), flags | O_CLOEXEC | O_NOCTTY);
  if (nfd < 0) return errno;
  out.reset(nfd);
  return 0;
}

}  // namespace

std::string descriptor_path(int fd) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "/proc/self/fd/%d", fd);
  return buf;
}

int open_folder(const std::string& path, Fd& out) {
  int fd = sys::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  out.reset(fd);
  return 0;
}

int open_folder_at(int dir, const std::string& name, Fd& out) {
  int fd = sys::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  out.reset(fd);
  return 0;
}

int open_parent(const std::string& path, Fd& out, std::string& last) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  if (slash == std::string::npos) return EINVAL;
  // The root folder itself is "." inside "/".
  last = slash + 1 < p.size() ? p.substr(slash + 1) : std::string(1, '.');
  std::string parent = slash == 0 ? std::string(1, '/') : p.substr(0, slash);
  int fd = sys::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  out.reset(fd);
  return 0;
}

void push_components(const std::string& path, std::vector<std::string>& out) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string c = path.substr(at, slash - at);
    if (!c.empty() && c != ".") parts.push_back(std::move(c));
    at = slash + 1;
  }
  // `out` is used as a stack: the next component is at the back.
  out.insert(out.end(), parts.rbegin(), parts.rend());
}

int open_named_parent(const std::string& path, Fd& out, std::string& last, std::string* foreign_link) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  if (slash == std::string::npos || p[0] != '/') return EINVAL;
  // What the system could not resolve in one go is refused alike.
  if (p.size() >= PATH_MAX) return ENAMETOOLONG;
  last = slash + 1 < p.size() ? p.substr(slash + 1) : std::string(1, '.');
  std::vector<std::string> todo;
  push_components(p.substr(0, slash), todo);
  int root = sys::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return errno;
  Fd cur(root);
  std::string walked;  // the path of `cur`, links resolved, for messages
  const uid_t me = current_user_id();
  int links = 0;
  while (!todo.empty()) {
    const std::string c = todo.back();
    todo.pop_back();
    struct stat st {};
    if (::fstatat(cur.get(), c.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return ELOOP;
      const std::string here = (walked.empty() ? std::string() : walked) + "/" + c;
      if (st.st_uid != 0 && st.st_uid != me) {
        if (foreign_link) *foreign_link = here;
        return EPERM;
      }
      std::string target(4096, '\0');
      ssize_t n = ::readlinkat(cur.get(), c.c_str(), target.data(), target.size());
      if (n < 0) return errno;
      target.resize(static_cast<size_t>(n));
      if (!target.empty() && target[0] == '/') {
        int r = sys::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (r < 0) return errno;
        cur.reset(r);
        walked.clear();
      }
      push_components(target, todo);
      continue;
    }
    // Taken without following: a name swapped for a link since the look
    // above fails here instead of being followed unchecked.
    int next = sys::openat(cur.get(), c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return errno;
    cur.reset(next);
    if (c == "..") {
      auto cut = walked.rfind('/');
      walked = cut == std::string::npos ? std::string() : walked.substr(0, cut);
    } else {
      walked += "/" + c;
    }
  }
  int fd = sys::openat(cur.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  out.reset(fd);
  return 0;
}

// Opens without following and without blocking, then insists on a regular
// file: a FIFO would hang a plain open, a device node would be written.
int open_regular(int dir, const std::string& name, int access, Fd& out, bool blocking) {
  int fd = sys::openat(dir, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  Fd f(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return ENODEV;
  if (blocking && ::fcntl(fd, F_SETFL, 0) != 0) return errno;
  out = std::move(f);
  return 0;
}

int open_for_reading(int dir, const std::string& name, Fd& out) {
  return open_regular(dir, name, O_RDONLY, out, true);
}

int open_for_overwrite(int dir, const std::string& name, Fd& out, bool* immutable, const ItemInfo* expect) {
  if (immutable) *immutable = false;
  Fd ro;
  if (int e = open_regular(dir, name, O_RDONLY, ro, false)) return e;
  if (expect != nullptr) {
    // The name may lead elsewhere than when it was looked at (its link
    // count checked): flags, mode and data of that other file stay as they are.
    ItemInfo now;
    if (int e = info_of(ro.get(), now)) return e;
    if (now.device != expect->device || now.inode != expect->inode) return ESTALE;
  }
  {
    // A file mounted on this name (a bind mount of a single file) opens as
    // the mounted file: its data belongs to another place and is not ours
    // to write. Only the mount ids tell, the device may well be the same.
    ItemInfo item, folder;
    if (int e = info_of(ro.get(), item)) return e;
    if (int e = info_of(dir, folder)) return e;
    if (item.mount_id != 0 && folder.mount_id != 0 && item.mount_id != folder.mount_id) return EXDEV;
  }
  // Immutable and append-only flags are the owner's protection of the
  // file: they are never cleared, the file is refused.
  if (protection_of_fd(ro.get()).any()) {
    if (immutable) *immutable = true;
    return EPERM;
  }
  // Nothing stops another program from writing at the same time here:
  // overwriting a file it is writing would race with it, so the file counts
  // as busy, like a running program.
  if (open_for_writing_elsewhere(ro.get())) return EBUSY;
  struct stat st {};
  if (::fstat(ro.get(), &st) != 0) return errno;
  if (!(st.st_mode & S_IWUSR)) sys::fchmod(ro.get(), (st.st_mode & 07777) | S_IWUSR);
  Fd rw;
  if (int e = reopen(ro.get(), O_RDWR, rw)) return e;
  out = std::move(rw);
  return 0;
}

int reopen_uncached(int fd, Fd& out) { return reopen(fd, O_RDONLY | O_DIRECT, out); }

int duplicate(int fd, Fd& out) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return errno;
  out.reset(copy);
  return 0;
}

int info_at(int dir, const std::string& name, ItemInfo& out) {
  out = ItemInfo{};
  return fill_info(dir, name.c_str(), AT_SYMLINK_NOFOLLOW, out);
}

int info_of(int fd, ItemInfo& out) {
  out = ItemInfo{};
  return fill_info(fd, "", AT_EMPTY_PATH, out);
}

int write_at(int fd, const void* data, size_t n, uint64_t offset) {
  return sys::pwrite_full(fd, data, n, static_cast<off_t>(offset));
}

int read_at(int fd, void* data, size_t n, uint64_t offset, size_t& got) {
  got = 0;
  auto p = static_cast<char*>(data);
  while (got < n) {
    ssize_t r = sys::pread(fd, p + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return 0;
}

int flush_to_device(int fd) { return sys::fsync(fd) == 0 ? 0 : errno; }

int drop_cached(int fd) { return ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); }

int cut_to(int fd, uint64_t size) {
  return sys::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int set_all_times(int fd, int64_t seconds) {
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(seconds);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  return sys::futimens(fd, ts) == 0 ? 0 : errno;
}

int file_size(int fd, uint64_t& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  out = static_cast<uint64_t>(st.st_size);
  return 0;
}

namespace {

// The errors of a step that a file system does not offer at all.
bool unsupported(int e) { return e == EPERM || e == EOPNOTSUPP || e == ENOSYS || e == EINVAL || e == EMLINK; }

// A second name made by link(2), which fails when the name is taken, then
// the first name removed: no moment at which another file could be
// replaced.
int rename_file_by_link(int dir, const std::string& from, const std::string& to, const struct stat& mine) {
  if (sys::linkat(dir, from.c_str(), dir, to.c_str(), 0) != 0) {
    const int e = errno;
    return unsupported(e) ? ENOTSUP : e;
  }
  if (sys::unlinkat(dir, from.c_str(), 0) == 0) return 0;
  const int e = errno;
  // The item keeps its first name only: the second one goes again, if it
  // still leads to the item.
  struct stat now {};
  if (::fstatat(dir, to.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == mine.st_dev &&
      now.st_ino == mine.st_ino)
    sys::unlinkat(dir, to.c_str(), 0);
  return e;
}

// The new name taken first by an empty folder of ours (mkdir fails when
// the name is taken), then the folder renamed over it. A rename can only
// ever replace an empty folder with a folder: a file that appears under
// the name meanwhile makes it fail, as does anything put into ours.
int rename_folder_by_placeholder(int dir, const std::string& from, const std::string& to) {
  if (sys::mkdirat(dir, to.c_str(), 0700) != 0) return errno;
  if (sys::renameat(dir, from.c_str(), dir, to.c_str()) == 0) return 0;
  const int e = errno;
  sys::unlinkat(dir, to.c_str(), AT_REMOVEDIR);
  return unsupported(e) || e == EEXIST || e == ENOTEMPTY ? ENOTSUP : e;
}

}  // namespace

int rename_no_replace(int dir, const std::string& from, const std::string& to) {
  if (sys::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int e = errno;
  if (e != EINVAL && e != ENOSYS && e != EOPNOTSUPP) return e;
  // The file system refuses the flag (FUSE ones do). Checking the name and
  // then renaming would replace a file made in between: only ways that
  // cannot replace are used, and where none is offered the rename is
  // refused (ENOTSUP), so that the item is reported, not another one lost.
  struct stat mine {};
  if (::fstatat(dir, from.c_str(), &mine, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  return S_ISDIR(mine.st_mode) ? rename_folder_by_placeholder(dir, from, to) : rename_file_by_link(dir, from, to, mine);
}

int remove_file_at(int dir, const std::string& name) {
  return sys::unlinkat(dir, name.c_str(), 0) == 0 ? 0 : errno;
}

int remove_folder_at(int dir, const std::string& name) {
  return sys::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int list_folder(int dir, std::vector<DirEntry>& out) {
  out.clear();
  int fd = sys::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    int e = errno;
    sys::close(fd);
    return e;
  }
  errno = 0;
  while (struct dirent* de = ::readdir(d)) {
    if (std::strcmp(de->d_name, ".") == 0 || std::strcmp(de->d_name, "..") == 0) continue;
    DirEntry e;
    e.name = de->d_name;
    e.inode = de->d_ino;
    switch (de->d_type) {
      case DT_REG: e.kind = ItemKind::kFile; break;
      case DT_DIR: e.kind = ItemKind::kFolder; break;
      case DT_LNK: e.kind = ItemKind::kLink; break;
      case DT_UNKNOWN: e.kind = ItemKind::kMissing; break;
      default: e.kind = ItemKind::kSpecial; break;
    }
    out.push_back(std::move(e));
    errno = 0;
  }
  int e = errno;
  ::closedir(d);
  return e;
}

// The effective user, not the real one: it is the user the system checks
// access against and gives the files this process makes to, so "ours" (a
// file whose slack may be wiped, a Trash folder, a lock, a shared record, a
// peer on the message bus) means the same everywhere. The two differ only
// for a program started set-user-id or under a changed identity, and there
// the real user's files are exactly what must not be taken for ours.
uint32_t current_user_id() { return static_cast<uint32_t>(::geteuid()); }

bool is_locked_error(int err) { return err == ETXTBSY || err == EBUSY; }

std::string error_message(int err) {
  char buf[256];
  const char* m = ::strerror_r(err, buf, sizeof buf);
  return m ? std::string(m) : std::string();
}

}  // namespace vp::fs
