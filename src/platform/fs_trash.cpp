// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "platform/sys_calls.h"

namespace vp::fs {

namespace {

// Keeps letters, digits, '/', '-', '_', '.' and '~' and writes every other byte as %XX in
// upper-case hex, e.g. a blank becomes %20; each byte of a multi-byte character is escaped on its
// own.
std::string percent_encode(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // The high four bits come first, then the low four bits, e.g. byte 0xE9 gives "%E9".
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Opens (making when missing) folder `name` in `parent` as a private folder.
int open_or_make(int parent, const std::string& name, Fd& out) {
  // An existing folder is accepted as it is, with its mode unchanged; only a new one gets 0700.
  if (sys::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return open_folder_at(parent, name, out);
}

std::string user_data_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // XDG_DATA_HOME counts only when absolute; otherwise HOME/.local/share is used, and an empty
  // result makes home_trash give ENOENT.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share";
  return "";
}

int home_trash(Fd& out) {
  const std::string data = user_data_folder();
  if (data.empty()) return ENOENT;
  Fd d;
  if (int e = open_folder(data, d)) return e;
  return open_or_make(d.get(), "Trash", out);
}

// $topdir/.Trash counts only as a real, sticky folder (never a link).
bool is_shared_trash(int top, Fd& shared) {
  ItemInfo info;
  return open_folder_at(top, ".Trash", shared) == 0 && info_of(shared.get(), info) == 0 && (info.mode & S_ISVTX);
}

int volume_trash(const std::string& top, Fd& out) {
  Fd t;
  if (int e = open_folder(top, t)) return e;
  const std::string uid = std::to_string(current_user_id());
  Fd shared;
  // With a sticky shared .Trash the user's bin is its subfolder named by the decimal user id;
  // otherwise it is .Trash-<uid> at the volume's top.
  if (is_shared_trash(t.get(), shared)) return open_or_make(shared.get(), uid, out);
  return open_or_make(t.get(), ".Trash-" + uid, out);
}

// A volume's bin: a real folder of this user's.
bool own_folder_at(int parent, const std::string& name) {
  Fd d;
  ItemInfo info;
  return open_folder_at(parent, name, d) == 0 && info_of(d.get(), info) == 0 && info.owner == current_user_id();
}

}  // namespace

std::vector<std::string> existing_trash_folders(const std::vector<std::string>* mount_points) {
  std::vector<std::string> out;
  auto add = [&out](const std::string& p) {
    // Each path is added only once, even if the same folder is reached twice.
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  };
  if (const std::string data = user_data_folder(); !data.empty()) {
    Fd d;
    // The home bin is listed only when it already opens; unlike home_trash, nothing is made here.
    if (open_folder(data + "/Trash", d) == 0) add(data + "/Trash");
  }
  std::vector<std::string> tops;
  if (mount_points != nullptr) {
    tops = *mount_points;
  } else {
    for (const MountEntry& m : list_mounts()) tops.push_back(m.mount_point);
  }
  const std::string uid = std::to_string(current_user_id());
  for (const std::string& mount_point : tops) {
    Fd t;
    if (open_folder(mount_point, t) != 0) continue;
    // For the root mount the prefix is empty, so the paths become "/.Trash-<uid>" and not
    // "//.Trash-<uid>".
    const std::string top = mount_point == "/" ? "" : mount_point;
    Fd shared;
    if (is_shared_trash(t.get(), shared) && own_folder_at(shared.get(), uid)) add(top + "/.Trash/" + uid);
    if (own_folder_at(t.get(), ".Trash-" + uid)) add(top + "/.Trash-" + uid);
  }
  return out;
}

std::string trash_info_text(const std::string& path, long long unix_time) {
  std::time_t t = static_cast<std::time_t>(unix_time);
  std::tm tm {};
  ::localtime_r(&t, &tm);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
  return "[Trash Info]\nPath=" + percent_encode(path) + "\nDeletionDate=" + date + "\n";
}

int move_to_trash(int dir, const std::string& name, const std::string& path) {
  ItemInfo item, folder;
  if (int e = info_at(dir, name, item)) return e;
  Fd trash;
  Fd home;
  // The home bin is used only when it is on the item's device, so the move stays a rename; it may
  // already have been made by home_trash even when it is not chosen.
  if (home_trash(home) == 0 && info_of(home.get(), folder) == 0 && folder.device == item.device) {
    trash = std::move(home);
  } else {
    std::string top = volume_of(dir).mount_point;
    if (top.empty()) return EXDEV;
    if (int e = volume_trash(top, trash)) return e;
  }
  Fd files, infos;
  if (int e = open_or_make(trash.get(), "files", files)) return e;
  if (int e = open_or_make(trash.get(), "info", infos)) return e;
  std::string base = name;
  // Entry names tried: name, name.2, name.3 and so on up to name.999; claiming the .trashinfo file
  // exclusively reserves the entry.
  for (int n = 1; n < 1000; ++n) {
    std::string entry = n == 1 ? base : base + "." + std::to_string(n);
    int fd = sys::openat(infos.get(), (entry + ".trashinfo").c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    std::string text = trash_info_text(path, static_cast<long long>(std::time(nullptr)));
    int err = write_at(fd, text.data(), text.size(), 0);
    // The record is written and synced before the item moves, so a moved item always has its
    // record on disk.
    if (err == 0 && sys::fsync(fd) != 0) err = errno;
    sys::close(fd);
    // RENAME_NOREPLACE gives EEXIST when files/ already holds that entry.
    if (err == 0 && sys::renameat2(dir, name.c_str(), files.get(), entry.c_str(), RENAME_NOREPLACE) != 0) err = errno;
    if (err == EEXIST) {
      // The record just made is dropped and the next number is tried.
      sys::unlinkat(infos.get(), (entry + ".trashinfo").c_str(), 0);
      continue;
    }
    // On any other failure the record is removed, so no record is left without an item.
    if (err != 0) sys::unlinkat(infos.get(), (entry + ".trashinfo").c_str(), 0);
    return err;
  }
  // Every name up to name.999 was taken.
  return EEXIST;
}

}  // namespace vp::fs
