// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/write_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/fs_handle.h"
#include "platform/sys_calls.h"

namespace vp::fs {
namespace {

bool trusted_owner(uid_t owner, uid_t me) { return owner == 0 || owner == me; }

// A link that lies in a folder of another account: the folder reached at
// the end must be that account's.
struct HomeBound {
  uid_t home_owner;
  std::string link;
  uid_t link_owner;
};

}  // namespace

namespace {

// A folder made on the way. Root making one inside another account's
// folder gives it to that account, as the account would have made it: the
// account's programs must be able to write there, and the folder belongs to
// the account's tree, not to root's.
int make_folder(int dir, const std::string& name, uid_t me) {
  if (sys::mkdirat(dir, name.c_str(), 0700) != 0) return errno == EEXIST ? 0 : errno;
  struct stat parent {};
  if (me != 0 || ::fstat(dir, &parent) != 0 || parent.st_uid == 0) return 0;
  // Just made by us with 0700: nobody else can have swapped it for a link.
  const int fd = sys::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = sys::fchown(fd, parent.st_uid, parent.st_gid) != 0 ? errno : 0;
  sys::close(fd);
  return e;
}

struct Walk {
  Fd cur;
  std::string walked;  // the path of `cur` as walked, for messages
  std::vector<HomeBound> bounds;
};

int walk(const std::string& path, bool make_missing, Walk& w, WriteRefusal* why) {
  const bool absolute = path[0] == '/';
  const int start = sys::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (start < 0) return errno;
  w.cur.reset(start);
  w.walked = absolute ? "" : ".";
  std::vector<std::string> todo;
  push_components(path, todo);
  const uid_t me = current_user_id();
  int links = 0;
  int made = 0;
  while (!todo.empty()) {
    const std::string c = todo.back();
    struct stat st {};
    if (::fstatat(w.cur.get(), c.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      const int e = errno;
      if (e != ENOENT || !make_missing || c == ".." || ++made > 256) return e;
      if (int e2 = make_folder(w.cur.get(), c, me)) return e2;
      continue;  // looked at again: what is there now is what counts
    }
    todo.pop_back();
    const std::string here = w.walked + "/" + c;
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return ELOOP;
      struct stat holder {};
      if (::fstat(w.cur.get(), &holder) != 0) return errno;
      if (!trusted_owner(st.st_uid, me)) {
        if (why) {
          *why = WriteRefusal{};
          why->link = here;
          why->link_owner = st.st_uid;
          why->home_owner = holder.st_uid;
          why->foreign_link = true;
        }
        return EPERM;
      }
      if (!trusted_owner(holder.st_uid, me)) w.bounds.push_back({holder.st_uid, here, st.st_uid});
      std::string target(PATH_MAX, '\0');
      const ssize_t n = ::readlinkat(w.cur.get(), c.c_str(), target.data(), target.size());
      if (n < 0) return errno;
      target.resize(static_cast<size_t>(n));
      if (!target.empty() && target[0] == '/') {
        const int root = sys::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return errno;
        w.cur.reset(root);
        w.walked.clear();
      }
      push_components(target, todo);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // Taken without following: a name swapped for a link since the look
    // above fails here instead of being followed unchecked.
    const int next = sys::openat(w.cur.get(), c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return errno;
    w.cur.reset(next);
    if (c == "..") {
      const size_t cut = w.walked.rfind('/');
      w.walked = cut == std::string::npos ? std::string() : w.walked.substr(0, cut);
    } else {
      w.walked = here;
    }
  }
  return 0;
}

}  // namespace

int open_write_folder(const std::string& path, Fd& out, WriteRefusal* why, WriteWalk how) {
  if (path.empty() || path.find('\0') != std::string::npos) return EINVAL;
  if (path.size() >= PATH_MAX) return ENAMETOOLONG;
  Walk w;
  std::string last;
  if (how.follow_last) {
    if (int e = walk(path, how.make_missing, w, why)) return e;
  } else {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    last = slash == std::string::npos ? p : p.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    if (int e = walk(parent, how.make_missing, w, why)) return e;
    if (last == "..") return EINVAL;
    if (how.make_missing) {
      struct stat st {};
      if (::fstatat(w.cur.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        if (int e = make_folder(w.cur.get(), last, current_user_id())) return e;
    }
  }
  const int fd = sys::openat(w.cur.get(), last.empty() ? "." : last.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  Fd folder(fd);
  if (!last.empty() && last != ".") w.walked += "/" + last;
  if (!w.bounds.empty()) {
    struct stat st {};
    if (::fstat(folder.get(), &st) != 0) return errno;
    const auto off =
        std::find_if(w.bounds.begin(), w.bounds.end(), [&](const HomeBound& b) { return b.home_owner != st.st_uid; });
    if (off != w.bounds.end()) {
      if (why) {
        *why = WriteRefusal{};
        why->link = off->link;
        why->link_owner = off->link_owner;
        why->folder = w.walked.empty() ? "/" : w.walked;
        why->folder_owner = st.st_uid;
        why->home_owner = off->home_owner;
      }
      return EPERM;
    }
  }
  out = std::move(folder);
  return 0;
}

int open_write_parent(const std::string& path, Fd& out, std::string& last, WriteRefusal* why) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return EINVAL;
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) {
    last = p;
    return open_write_folder(".", out, why);
  }
  // The root folder itself is "." inside "/".
  last = slash + 1 < p.size() ? p.substr(slash + 1) : std::string(1, '.');
  return open_write_folder(slash == 0 ? std::string(1, '/') : p.substr(0, slash), out, why);
}

}  // namespace vp::fs
