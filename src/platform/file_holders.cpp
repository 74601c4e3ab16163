// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace vp {

namespace {

// Closes the directory stream on every return path of the scans below; a null stream (opendir
// failed) is skipped.
struct DirCloser {
  DIR* d;
  ~DirCloser() {
    if (d != nullptr) ::closedir(d);
  }
};

bool all_digits(const char* s) {
  // An empty name is not a number, so it is not taken for a process id.
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Calls `keep(base)` for every process listed in /proc ("/proc/<pid>") and
// returns the names of those it keeps, each once.
template <typename Keep>
std::vector<std::string> process_names(Keep keep) {
  std::vector<std::string> out;
  DirCloser proc{::opendir("/proc")};
  if (proc.d == nullptr) return out;
  while (const dirent* p = ::readdir(proc.d)) {
    // Only numeric entries are processes; entries such as "self" are skipped.
    if (!all_digits(p->d_name)) continue;
    const std::string base = std::string("/proc/") + p->d_name;
    if (!keep(p->d_name, base)) continue;
    std::ifstream comm(base + "/comm");
    std::string name;
    // getline drops the trailing newline; when the process has ended meanwhile the read fails, the
    // name stays empty and is not listed.
    std::getline(comm, name);
    // The linear search keeps one copy of each name in first-met order.
    if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  }
  return out;
}

}  // namespace

std::vector<std::string> programs_holding(const std::string& path, bool skip_self) {
  struct stat target {};
  // A path that cannot be stat'ed gives an empty list without scanning /proc.
  if (::stat(path.c_str(), &target) != 0) return {};
  const std::string self = std::to_string(::getpid());
  return process_names([&](const char* pid, const std::string& base) {
    if (skip_self && self == pid) return false;
    DirCloser fds{::opendir((base + "/fd").c_str())};
    if (fds.d == nullptr) return false;  // another user's process, or gone
    while (const dirent* f = ::readdir(fds.d)) {
      if (!all_digits(f->d_name)) continue;
      struct stat st {};
      // stat follows the descriptor's link to the open file itself.
      if (::stat((base + "/fd/" + f->d_name).c_str(), &st) == 0 && st.st_dev == target.st_dev &&
          st.st_ino == target.st_ino)
        return true;
    }
    return false;
  });
}

std::vector<std::string> own_programs_running(const std::vector<std::string>& names) {
  const uid_t me = ::getuid();
  std::vector<std::string> out = process_names([&](const char*, const std::string& base) {
    struct stat st {};
    // The owner of the /proc/<pid> folder is compared with this process's real user id.
    return ::stat(base.c_str(), &st) == 0 && st.st_uid == me;
  });
  // Names not asked for are dropped afterwards, keeping the order in which processes were met.
  std::erase_if(out, [&](const std::string& n) { return std::find(names.begin(), names.end(), n) == names.end(); });
  return out;
}

}  // namespace vp
