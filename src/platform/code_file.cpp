// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/code_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/fs_handle.h"
#include "platform/sys_calls.h"

namespace vp {

namespace {

UntrustedItem item(const std::string& path, const struct stat& st) {
  return UntrustedItem{path, static_cast<uint32_t>(st.st_uid), static_cast<uint32_t>(st.st_mode)};
}

// Writable by group or others, and not sticky: anyone of them may swap an
// entry for one of their own.
bool others_may_replace(const struct stat& st) {
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0;
}

// Every prefix of an absolute path: "/", "/a", "/a/b".
std::vector<std::string> prefixes(const std::string& path) {
  std::vector<std::string> out{"/"};
  std::string cur;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      cur += "/" + path.substr(start, end - start);
      out.push_back(cur);
    }
    start = end + 1;
  }
  return out;
}

bool owner_counts(uint32_t uid, bool root_only) { return root_only ? uid == 0 : trusted_owner(uid); }

std::optional<UntrustedItem> check_folder_stat(const std::string& path, const struct stat& st, bool root_only) {
  if (!S_ISDIR(st.st_mode) || !owner_counts(st.st_uid, root_only) || others_may_replace(st)) return item(path, st);
  return std::nullopt;
}

}  // namespace

bool trusted_owner(uint32_t uid) { return uid == 0 || uid == static_cast<uint32_t>(::geteuid()); }

std::optional<UntrustedItem> untrusted_folder(const std::string& folder) { return folder_not_kept_by(folder, false); }

std::optional<UntrustedItem> folder_not_kept_by(const std::string& folder, bool root_only) {
  // A relative folder depends on wherever the program was started.
  if (folder.empty() || folder.front() != '/') return UntrustedItem{folder, 0, 0};
  // As named: a link on the way is followed only when a trusted account
  // owns it; the folders reached through it are checked with the rest.
  for (const std::string& p : prefixes(folder)) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;  // the reader says what is missing
    if (S_ISLNK(st.st_mode)) {
      if (!owner_counts(st.st_uid, root_only)) return item(p, st);
      continue;
    }
    if (auto bad = check_folder_stat(p, st, root_only)) return bad;
  }
  // As resolved: every folder the links led to.
  char real[PATH_MAX];
  if (::realpath(folder.c_str(), real) == nullptr) return std::nullopt;
  for (const std::string& p : prefixes(real)) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    if (auto bad = check_folder_stat(p, st, root_only)) return bad;
  }
  return std::nullopt;
}

std::optional<UntrustedItem> untrusted_open_file(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return UntrustedItem{path, 0, 0};
  if (!S_ISREG(st.st_mode) || !trusted_owner(st.st_uid) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return item(path, st);
  return std::nullopt;
}

std::optional<UntrustedItem> untrusted_code_file(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return UntrustedItem{path, 0, 0};
  if (auto bad = untrusted_folder(slash == 0 ? "/" : path.substr(0, slash))) return bad;
  std::string target = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) return std::nullopt;
  if (S_ISLNK(link.st_mode)) {
    if (!trusted_owner(link.st_uid)) return item(path, link);
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real) == nullptr) return std::nullopt;
    target = real;
    const std::size_t s = target.rfind('/');
    if (auto bad = untrusted_folder(s == 0 ? "/" : target.substr(0, s))) return bad;
  }
  // Never waits on a FIFO, never follows a link put there since.
  const int raw = sys::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (raw < 0) {
    if (errno == ELOOP) return item(path, link);
    return std::nullopt;
  }
  fs::Fd fd(raw);
  return untrusted_open_file(fd.get(), path);
}

std::string owner_name(uint32_t uid) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (::getpwuid_r(static_cast<uid_t>(uid), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

std::string mode_text(uint32_t mode) {
  char out[8];
  std::snprintf(out, sizeof out, "%04o", static_cast<unsigned>(mode & 07777));
  return out;
}

}  // namespace vp
