// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/erase_list.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "job/mask.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"

namespace vp::purgo {

namespace {

// Deep enough for any real tree; a deeper one is a loop or a trap.
constexpr int kMaxDepth = 256;

// Case-blind three-way compare that folds each byte with std::tolower. When one string is a prefix
// of the other, the shorter sorts first: "ab" against "ABC" gives -1.
int compare_text_ci(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The item is looked up by name inside its parent folder's descriptor, so a link as the last
// component is described as itself and not followed. Returns false when the parent can't be
// opened, the lookup fails or the item is reported missing.
bool stat_path(const std::string& path, fs::ItemInfo& info) {
  fs::Fd dir;
  std::string last;
  if (fs::open_parent(path, dir, last) != 0) return false;
  return fs::info_at(dir.get(), last, info) == 0 && info.kind != fs::ItemKind::kMissing;
}

}  // namespace

const char* refusal_key(AddRefusal r) {
  switch (r) {
    case AddRefusal::already_in_list: return "CL_ALREADY_IN_LIST";
    case AddRefusal::not_found: return "CL_NOT_FOUND";
    case AddRefusal::mount_point: return "CL_MOUNT_POINT";
    default: return "CL_NOTHING_REFUSED";
  }
}

AddRefusal EraseList::add(const std::string& path, bool is_drive, const std::string& display_name) {
  EraseListEntry e;
  e.full_path = path;
  fs::ItemInfo info;
  // Existence is tested before duplication, so a listed path that has since vanished is recorded
  // as not_found rather than already_in_list.
  if (!stat_path(path, info)) {
    exceptions_.push_back({path, AddRefusal::not_found});
    return AddRefusal::not_found;
  }
  if (paths_.count(path) != 0) {
    exceptions_.push_back({path, AddRefusal::already_in_list});
    return AddRefusal::already_in_list;
  }
  const std::string last = paths::last_component(path);
  if (is_drive) {
    e.name = display_name.empty() ? path : display_name;
    e.type = "Drive";
  } else if (info.kind == fs::ItemKind::kFolder) {
    e.name = last;
    e.type = "Folder";
    e.attr = "DIR";
    e.modified = info.modified;
  } else {
    // A name with no dot, or only a leading dot, keeps its whole name with type "File". For
    // example, "report.tar.gz" gives name "report.tar" and type "gz", while ".bashrc" stays
    // ".bashrc" with type "File".
    const std::size_t dot = last.rfind('.');
    e.name = dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
    e.type = dot == std::string::npos || dot == 0 ? "File" : last.substr(dot + 1);
    e.size = info.size;
    e.modified = info.modified;
    // The letters of a Windows listing, read the way this system keeps them.
    e.attr = "a";
    // 0200 is the owner's write permission bit; without it the row is marked read-only.
    if ((info.mode & 0200) == 0) e.attr += 'r';
    if (last.starts_with('.')) e.attr += 'h';
    // Any item reaching this branch that is neither a folder nor kFile gets the system letter.
    if (info.kind != fs::ItemKind::kFile) e.attr += 's';
  }
  return append(std::move(e));
}

// The duplicate test is repeated here because rows from another list arrive through this method
// without passing add.
AddRefusal EraseList::append(EraseListEntry e) {
  const std::string path = e.full_path;
  if (paths_.count(path) != 0) {
    exceptions_.push_back({path, AddRefusal::already_in_list});
    return AddRefusal::already_in_list;
  }
  try {
    paths_.insert(path);
    entries_.push_back(std::move(e));
  } catch (const std::bad_alloc&) {
    paths_.erase(path);
    exceptions_.push_back({path, AddRefusal::memory_error});
    return AddRefusal::memory_error;
  }
  return AddRefusal::none;
}

void EraseList::walk(int dir, const std::string& folder, const std::vector<std::string>& masks, bool subfolders,
                     int depth) {
  // walk_stopped_ is shared by every level of the recursion, so one false answer from the check
  // ends all levels at once. Beyond 256 levels a folder is skipped without any exception entry.
  if (depth > kMaxDepth || walk_stopped_) return;
  if (walk_check_ && !walk_check_(folder)) {
    walk_stopped_ = true;
    return;
  }
  fs::ItemInfo self;
  // This folder's own mount id and device are the reference for the other_mount test of each name
  // below.
  if (fs::info_of(dir, self) != 0) return;
  std::vector<fs::DirEntry> names;
  if (fs::list_folder(dir, names) != 0) return;
  // Names are ordered by byte value, so additions and exceptions come out in the same order on
  // every run.
  std::sort(names.begin(), names.end(), [](const fs::DirEntry& a, const fs::DirEntry& b) { return a.name < b.name; });
  for (const fs::DirEntry& n : names) {
    if (walk_check_ && !walk_check_(folder)) {
      walk_stopped_ = true;
      return;
    }
    fs::ItemInfo info;
    // A name that vanished between listing and lookup is skipped.
    if (fs::info_at(dir, n.name, info) != 0) continue;
    const std::string path = paths::join(folder, n.name);
    // Anything mounted here - another volume, or a bind mount that shows a
    // folder or file of this same volume from elsewhere - is not part of
    // the folder: the device alone cannot tell a bind mount, the mount can.
    const bool other_mount = info.mount_id != 0 && self.mount_id != 0 ? info.mount_id != self.mount_id
                                                                        : info.device != self.device;
    // Folders are wanted only with subfolders, files only when a non-empty mask matches, and any
    // other kind never, so links are neither added nor entered.
    const bool wanted = info.kind == fs::ItemKind::kFolder
                            ? subfolders
                            : info.kind == fs::ItemKind::kFile &&
                                  std::any_of(masks.begin(), masks.end(), [&](const std::string& m) {
                                    return !m.empty() && match_name_mask(m, n.name);
                                  });
    if (!wanted) continue;
    // The mount test follows the wanted test, so mounted items that would not have been taken
    // leave no exception entry.
    if (other_mount) {
      exceptions_.push_back({path, AddRefusal::mount_point});
      continue;
    }
    if (info.kind == fs::ItemKind::kFile) {
      // add looks the path up again by name, so it can still refuse the file as not_found or
      // already_in_list.
      add(path);
      continue;
    }
    // Opened through the folder's own descriptor, never by the path again:
    // a name swapped for a link meanwhile is not followed.
    fs::Fd sub;
    if (fs::open_folder_at(dir, n.name, sub) != 0) continue;
    fs::ItemInfo opened;
    // The opened folder must have the same inode and device as the name looked up a moment before;
    // a mismatch means the name was replaced, and it is skipped.
    if (fs::info_of(sub.get(), opened) != 0 || opened.inode != info.inode || opened.device != info.device) continue;
    // Reaching this line means subfolders were wanted, so deeper levels always pass true.
    walk(sub.get(), path, masks, true, depth + 1);
    if (walk_stopped_) return;
  }
}

void EraseList::add_by_mask(const std::string& text) {
  // A text without wildcards is added as one path as it stands; a leading "-" is not stripped in
  // that case.
  if (text.find_first_of("*?") == std::string::npos) {
    add(text);
    return;
  }
  std::string t = text;
  bool subfolders = true;
  if (t.starts_with('-')) {
    subfolders = false;
    t.erase(0, 1);
  }
  const std::string folder = paths::parent(t);
  const std::string mask = paths::last_component(t);
  if (mask.empty()) return;
  add_by_masks(folder, {mask}, subfolders);
}

void EraseList::add_by_masks(const std::string& folder, const std::vector<std::string>& masks, bool subfolders) {
  // An empty or unopenable folder adds nothing and records no exception.
  if (folder.empty()) return;
  fs::Fd dir;
  if (fs::open_folder(folder, dir) != 0) return;
  // Reset so that a Stop in an earlier walk does not end this one at once.
  walk_stopped_ = false;
  walk(dir.get(), folder, masks, subfolders, 0);
}

std::vector<EraseListEntry> EraseList::take_entries() {
  std::vector<EraseListEntry> out;
  // The swap leaves entries_ empty, and paths_ is cleared with it so the same paths can be added
  // again; exceptions_ is kept.
  out.swap(entries_);
  paths_.clear();
  return out;
}

void EraseList::remove(std::size_t index) {
  // An out-of-range index is ignored. Erasing shifts every later row down by one, so indices taken
  // before the call no longer match those rows.
  if (index >= entries_.size()) return;
  paths_.erase(entries_[index].full_path);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void EraseList::remove(std::vector<std::size_t> indices) {
  // A mark per row makes repeated and out-of-range indices harmless, and the compaction keeps the
  // order of the survivors: removing {3,1,1} from five rows keeps rows 0, 2 and 4.
  std::vector<bool> gone(entries_.size(), false);
  for (std::size_t i : indices)
    if (i < gone.size()) gone[i] = true;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (gone[i]) {
      paths_.erase(entries_[i].full_path);
      continue;
    }
    if (kept != i) entries_[kept] = std::move(entries_[i]);
    ++kept;
  }
  entries_.resize(kept);
}

void EraseList::sort(int column) {
  if (column < 0 || column > 5) return;
  const uint32_t bit = 1u << column;
  // The first call on a column leaves its bit clear, so it ascends; each later call flips it.
  // Every other column's direction is remembered separately.
  if (sorted_once_[column]) descending_ ^= bit;
  sorted_once_[column] = true;
  const bool desc = (descending_ & bit) != 0;
  auto cmp = [column](const EraseListEntry& a, const EraseListEntry& b) {
    switch (column) {
      case 0: return compare_text_ci(a.name, b.name);
      case 1: return compare_text_ci(a.type, b.type);
      case 2: return a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
      // The newer entry first.
      case 3: return a.modified == b.modified ? 0 : (a.modified > b.modified ? -1 : 1);
      case 4: return compare_text_ci(a.attr, b.attr);
      default: return compare_text_ci(a.full_path, b.full_path);
    }
  };
  // stable_sort keeps equal keys in their previous order, so the column sorted before acts as a
  // secondary key.
  std::stable_sort(entries_.begin(), entries_.end(), [&](const EraseListEntry& a, const EraseListEntry& b) {
    const int c = cmp(a, b);
    return desc ? c > 0 : c < 0;
  });
}

std::vector<ScriptEntry> EraseList::script_entries() const {
  std::vector<ScriptEntry> out;
  for (const EraseListEntry& e : entries_) {
    // The kind is read back from the display strings: type "Drive" gives a drive, attr "DIR" a
    // folder, and anything else a file. Rows appended from another list must use the same strings.
    const EntryKind k = e.type == "Drive" ? EntryKind::drive : e.attr == "DIR" ? EntryKind::folder : EntryKind::file;
    out.push_back({k, e.full_path});
  }
  return out;
}

}  // namespace vp::purgo
