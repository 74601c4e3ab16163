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

struct DirCloser {
  DIR* d;
  ~DirCloser() {
    if (d != nullptr) ::closedir(d);
  }
};

bool all_digits(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

}  // namespace

std::vector<std::string> programs_holding(const std::string& path, bool skip_self) {
  std::vector<std::string> out;
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return out;
  const std::string self = std::to_string(::getpid());
  DirCloser proc{::opendir("/proc")};
  if (proc.d == nullptr) return out;
  while (const dirent* p = ::readdir(proc.d)) {
    if (!all_digits(p->d_name) || (skip_self && self == p->d_name)) continue;
    const std::string base = std::string("/proc/") + p->d_name;
    DirCloser fds{::opendir((base + "/fd").c_str())};
    if (fds.d == nullptr) continue;  // another user's process, or gone
    bool holds = false;
    while (const dirent* f = ::readdir(fds.d)) {
      if (!all_digits(f->d_name)) continue;
      struct stat st {};
      // stat follows the descriptor's link to the open file itself.
      if (::stat((base + "/fd/" + f->d_name).c_str(), &st) == 0 && st.st_dev == target.st_dev &&
          st.st_ino == target.st_ino) {
        holds = true;
        break;
      }
    }
    if (!holds) continue;
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  }
  return out;
}

std::vector<std::string> own_programs_running(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  const uid_t me = ::getuid();
  DirCloser proc{::opendir("/proc")};
  if (proc.d == nullptr) return out;
  while (const dirent* p = ::readdir(proc.d)) {
    if (!all_digits(p->d_name)) continue;
    const std::string base = std::string("/proc/") + p->d_name;
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 || st.st_uid != me) continue;
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    if (std::find(names.begin(), names.end(), name) != names.end() &&
        std::find(out.begin(), out.end(), name) == out.end())
      out.push_back(name);
  }
  return out;
}

}  // namespace vp
