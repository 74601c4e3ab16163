// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tests that run a program as another account (nobody, an account made for
// the test) need that account to reach the build: the programs, the shipped
// data, the test program itself. A clone in a private folder (root's home,
// mode 0700) is out of its reach. Called as root in the process that is
// about to become the other account (a forked child, or reach_as before it
// starts setpriv), make_tree_reachable() gives that process a mount
// namespace of its own in which every folder on the way to the source and
// build trees that others cannot pass through is shown again with the
// search right for others (never the right to list or write it), holding
// the very same files. Nothing changes for any other process, and nothing
// is copied. Where every folder can be passed already, nothing is done.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vp::test_support {

namespace reachable_detail {

inline bool passable_by_others(const std::string& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) != 0;
}

// Every folder from the root down to `path`, `path` included.
inline std::vector<std::string> folders_on_the_way(const std::string& path) {
  std::vector<std::string> out;
  for (std::size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
    std::string prefix = path.substr(0, at);
    if (!prefix.empty()) out.push_back(prefix);
    if (at == std::string::npos) break;
  }
  return out;
}

inline bool fail(std::string* why, const std::string& what) {
  if (why) *why = what + ": " + std::strerror(errno);
  return false;
}

// Covers `dir` with a small tmpfs of the same owner whose mode adds the
// search right for group and others, and puts every entry of the folder
// underneath back in place: folders and files bind-mounted, links made
// again. The folder below stays reachable through a descriptor opened
// before it is covered.
inline bool show_passable(const std::string& dir, std::string* why) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return fail(why, "stat " + dir);
  const int below = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (below < 0) return fail(why, "open " + dir);
  struct Entry {
    std::string name;
    mode_t mode;
    std::string link;
  };
  std::vector<Entry> entries;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat es {};
      if (::fstatat(below, name.c_str(), &es, AT_SYMLINK_NOFOLLOW) != 0) continue;
      Entry entry{name, es.st_mode, {}};
      if (S_ISLNK(es.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlinkat(below, name.c_str(), target, sizeof target);
        if (n <= 0) continue;
        entry.link.assign(target, static_cast<std::size_t>(n));
      }
      entries.push_back(std::move(entry));
    }
    ::closedir(d);
  } else {
    ::close(below);
    return fail(why, "opendir " + dir);
  }
  const mode_t mode = (st.st_mode & 07777) | S_IXGRP | S_IXOTH;
  char options[128];
  std::snprintf(options, sizeof options, "mode=%o,uid=%u,gid=%u,size=1m", static_cast<unsigned>(mode),
                static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid));
  if (::mount("vp-reachable", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) {
    ::close(below);
    return fail(why, "mount tmpfs on " + dir);
  }
  const std::string from = "/proc/self/fd/" + std::to_string(below) + "/";
  bool ok = true;
  for (const Entry& e : entries) {
    const std::string at = dir + "/" + e.name;
    if (S_ISLNK(e.mode)) {
      ok = ::symlink(e.link.c_str(), at.c_str()) == 0 && ok;
      continue;
    }
    if (S_ISDIR(e.mode)) {
      if (::mkdir(at.c_str(), 0700) != 0) ok = false;
    } else if (S_ISREG(e.mode)) {
      const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) ok = false;
      else ::close(fd);
    } else {
      continue;  // sockets, pipes, devices: nothing a test runs
    }
    if (::mount((from + e.name).c_str(), at.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
      ok = fail(why, "bind " + at);
  }
  ::close(below);
  return ok;
}

}  // namespace reachable_detail

// True when the trees are reachable for others now (in this process and its
// children); false with the reason otherwise. Needs root for the mounts.
inline bool make_tree_reachable(std::string* why = nullptr) {
  using namespace reachable_detail;
  std::vector<std::string> trees;
#ifdef VP_SOURCE_DIR
  trees.push_back(VP_SOURCE_DIR);
#endif
#ifdef VP_BINARY_DIR
  trees.push_back(VP_BINARY_DIR);
#endif
  bool needed = false;
  for (const std::string& t : trees)
    for (const std::string& f : folders_on_the_way(t)) needed = needed || !passable_by_others(f);
  if (!needed) return true;
  if (::unshare(CLONE_NEWNS) != 0) return fail(why, "unshare a mount namespace");
  // Nothing mounted here may show up anywhere else.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail(why, "make / private");
  for (const std::string& t : trees) {
    for (const std::string& f : folders_on_the_way(t)) {
      if (passable_by_others(f)) continue;
      if (!show_passable(f, why)) return false;
    }
  }
  return true;
}

#ifdef VP_BINARY_DIR
// A program run as root that makes the trees reachable in its own mount
// namespace and then runs the rest of its command line:
//   reach_as /usr/bin/setpriv --reuid=... PROGRAM ARGS...
inline std::string reach_as_program() { return std::string(VP_BINARY_DIR) + "/bin/reach_as"; }
#endif

}  // namespace vp::test_support
