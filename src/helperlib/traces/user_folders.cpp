// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/user_folders.h"

#include <cerrno>
#include <vector>

#include "helperlib/helper_texts.h"
#include "job/purgo_msg.h"
#include "platform/foreign_files.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "platform/write_place.h"

namespace vp::helper {

namespace {

// On failure `owner` is left as it was.
bool owner_of(const std::string& folder, uint32_t& owner) {
  fs::Fd fd;
  fs::ItemInfo info;
  if (fs::open_folder(paths::without_trailing_separator(folder), fd) != 0 || fs::info_of(fd.get(), info) != 0)
    return false;
  owner = info.owner;
  return true;
}

void report_left(PurgoMsg* sink, const std::string& item, const char* key, int err) {
  const std::string text = helper_text(key);
  // The item is both the subject and the start of the message "item: text".
  report_error(sink, kErrorOpenFile, text, kDecisionNone, item, static_cast<uint32_t>(err), item + ": " + text);
}

}  // namespace

FolderVerdict check_user_folder(const std::string& folder, const std::string& home) {
  // Empty, relative or non-passable paths are treated as missing, without being reported.
  if (folder.empty() || !paths::is_absolute(folder) || !paths::is_passable(folder)) return FolderVerdict::kMissing;
  const std::string path = paths::without_trailing_separator(folder);
  fs::Fd fd;
  fs::WriteRefusal refusal;
  // The last part of the path is not followed. EPERM with a named link means a link was refused on
  // the way.
  if (int e = fs::open_write_folder(path, fd, &refusal, {.follow_last = false})) {
    if (e == EPERM && !refusal.link.empty()) return FolderVerdict::kLink;
    // A link as the last part, or a non-folder, fails this way. The parent is asked which one it
    // is; anything else counts as missing.
    if (e == ELOOP || e == ENOTDIR) {
      fs::Fd parent;
      std::string last;
      fs::ItemInfo info;
      if (fs::open_parent(path, parent, last) == 0 && fs::info_at(parent.get(), last, info) == 0 &&
          info.kind == fs::ItemKind::kLink)
        return FolderVerdict::kLink;
      return FolderVerdict::kMissing;
    }
    if (e == ENOENT) return FolderVerdict::kMissing;
    // Any other error, such as EACCES, means no access.
    return FolderVerdict::kNoAccess;
  }
  fs::ItemInfo info;
  if (fs::info_of(fd.get(), info) != 0) return FolderVerdict::kNoAccess;
  // The folder must belong to the owner of `home` when that can be read. Otherwise, or with no
  // home, it must belong to the current user.
  uint32_t user = fs::current_user_id();
  if (!home.empty()) owner_of(home, user);
  return info.owner == user ? FolderVerdict::kOwn : FolderVerdict::kForeign;
}

std::string user_folder_answer(PurgoMsg* sink, const std::string& folder, const std::string& home) {
  const std::string path = paths::without_trailing_separator(folder);
  switch (check_user_folder(folder, home)) {
    // A missing folder is not reported; "0" alone tells it.
    case FolderVerdict::kMissing: return "0";
    case FolderVerdict::kLink: report_left(sink, path, "DLL_FOLDER_LINK", ELOOP); return "LINK";
    case FolderVerdict::kForeign: report_left(sink, path, "DLL_FOLDER_FOREIGN", EPERM); return "FOREIGN";
    case FolderVerdict::kNoAccess: report_left(sink, path, "DLL_STORE_NOACCESS", EACCES); return "NO ACCESS";
    case FolderVerdict::kOwn: break;
  }
  // A profile that is a link is passed over by the walk (links are never
  // followed); one that leads to a folder is a profile left behind. Links
  // that lead nowhere are the browsers' own lock marks (SingletonLock).
  fs::Fd fd;
  std::vector<fs::DirEntry> entries;
  // If the folder cannot be listed, no link is checked and the answer is still "1".
  if (fs::open_folder(path, fd) == 0 && fs::list_folder(fd.get(), entries) == 0)
    for (const fs::DirEntry& e : entries) {
      fs::ItemInfo info;
      if (fs::info_at(fd.get(), e.name, info) != 0 || info.kind != fs::ItemKind::kLink) continue;
      std::string target;
      if (fs::read_link_at(fd.get(), e.name, target) != 0) continue;
      // A relative target is taken from the profile folder itself.
      if (!paths::is_absolute(target)) target = paths::join(path, target);
      fs::Fd probe;
      const int opened = fs::open_folder(paths::without_trailing_separator(target), probe);
      // A link counts as a profile left behind when its target opens as a folder or exists but
      // refuses (EACCES, ELOOP). A missing target or a file is passed over without a report.
      if (opened == 0 || opened == EACCES || opened == ELOOP)
        report_left(sink, paths::join(path, e.name), "DLL_FOLDER_LINK", ELOOP);
    }
  return "1";
}

}  // namespace vp::helper
