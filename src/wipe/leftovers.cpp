// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/leftovers.h"

#include <vector>

#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "wipe/random.h"
#include "wipe/scramble_journal.h"
#include "wipe/temp_names.h"

namespace vp {

namespace {

// A walk never goes deeper than a record-wipe tree can grow; a deeper tree
// was not made by us and is left alone.
constexpr size_t kMaxTreeDepth = 256;

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "<number>.tmp": the files the record wipe creates beside its folders.
bool is_record_file_name(std::string_view name) {
  constexpr std::string_view kTmp = ".tmp";
  return name.size() > kTmp.size() && name.substr(name.size() - kTmp.size()) == kTmp &&
         all_digits(name.substr(0, name.size() - kTmp.size()));
}

void remove_fill_folder(const std::string& folder, LeftoverStats& stats) {
  const std::string path = paths::without_trailing_separator(folder);
  if (!is_fill_folder_name(paths::last_component(path))) return;
  fs::Fd parent;
  std::string last;
  if (fs::open_parent(path, parent, last) != 0) return;
  fs::ItemInfo info;
  if (fs::info_at(parent.get(), last, info) != 0 || info.kind != fs::ItemKind::kFolder) return;
  // Only an empty folder goes: whatever else is in it is not ours to delete.
  if (fs::remove_folder_at(parent.get(), last) == 0) {
    ++stats.folders_removed;
  } else {
    ++stats.left_behind;
    stats.left.push_back(path);
  }
}

void clear_records(Registry& registry, const TempRecordKeys& keys, LeftoverStats& stats) {
  TempRecords records(registry, keys);
  for (const TempPlaceRecord& place : records.places()) {
    // Places are recorded with full paths; anything else would be looked
    // up in the current folder.
    if (!paths::is_absolute(place.path)) continue;
    clear_place(place.path, place.mask, stats);
    // The fill folder, and the own folder space holders were kept in (the
    // mount root is never one: its name is not of the form of ours).
    if (place.kind != TempPlace::directory) remove_fill_folder(place.path, stats);
  }
}

void finish_journal(Registry& registry, const TempRecordKeys& keys, LeftoverStats& stats) {
  ScrambleJournal journal(registry, keys.scrambling);
  const RandomBelow draw = [](uint32_t bound) { return standard_generator().below(bound); };
  for (const auto& [value, record] : journal.entries()) {
    std::string where;
    switch (finish_scrambled(record, draw, where)) {
      case ScrambleFinish::finished:
        ++stats.scrambled_finished;
        stats.finished.push_back(record.path());
        journal.drop(value);
        break;
      case ScrambleFinish::gone:
      case ScrambleFinish::changed:
        // Nothing of ours is there any more: an item changed since it was
        // recorded is somebody else's now and is left alone.
        journal.drop(value);
        break;
      case ScrambleFinish::unreachable:
        // Kept for the next start, and told.
        ++stats.left_behind;
        stats.left.push_back(where);
        break;
    }
  }
}

}  // namespace

std::string execution_module_mutex(bool stealth) {
  return stealth ? "Velmar Purgo 2006 execution module[V]" : "Velmar Purgo 2006 execution module";
}

void clear_place(const std::string& folder, const std::string& mask, LeftoverStats& stats) {
  if (folder.empty() || mask.empty()) return;
  fs::Fd dir;
  if (fs::open_folder(paths::without_trailing_separator(folder), dir) != 0) return;
  std::vector<fs::DirEntry> entries;
  if (fs::list_folder(dir.get(), entries) != 0) return;
  for (const fs::DirEntry& entry : entries) {
    if (!is_own_temp_file(entry.name, mask)) continue;
    fs::ItemInfo info;
    // A link or a folder wearing an own name was not made by us.
    if (fs::info_at(dir.get(), entry.name, info) != 0 || info.kind != fs::ItemKind::kFile) continue;
    if (fs::remove_file_at(dir.get(), entry.name) == 0) {
      ++stats.files_deleted;
    } else {
      ++stats.left_behind;
      stats.left.push_back(paths::join(paths::without_trailing_separator(folder), entry.name));
    }
  }
}

TreeRemoval remove_record_tree(const std::string& folder, LeftoverStats& stats) {
  const std::string path = paths::without_trailing_separator(folder);
  if (!paths::is_absolute(path) || !is_fill_folder_name(paths::last_component(path)))
    return TreeRemoval::not_ours;
  fs::Fd parent;
  std::string last;
  const int perr = fs::open_parent(path, parent, last);
  if (perr != 0) return TreeRemoval::absent;
  fs::ItemInfo top_info;
  if (fs::info_at(parent.get(), last, top_info) != 0 || top_info.kind == fs::ItemKind::kMissing)
    return TreeRemoval::absent;
  if (top_info.kind != fs::ItemKind::kFolder) return TreeRemoval::not_ours;
  // Our tree was made inside its parent folder: a top folder on another
  // volume is something mounted over the name, not ours to empty.
  fs::ItemInfo parent_info;
  if (fs::info_of(parent.get(), parent_info) != 0 || parent_info.device != top_info.device)
    return TreeRemoval::not_ours;

  struct Frame {
    fs::Fd dir;
    std::string name;  // in the folder of the frame below (or `parent`)
    std::vector<fs::DirEntry> entries;
    size_t next = 0;
    bool clean = true;
  };
  std::vector<Frame> stack;
  {
    Frame top;
    if (fs::open_folder_at(parent.get(), last, top.dir) != 0) return TreeRemoval::incomplete;
    top.name = last;
    if (fs::list_folder(top.dir.get(), top.entries) != 0) return TreeRemoval::incomplete;
    stack.push_back(std::move(top));
  }
  bool all_clean = true;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.entries.size()) {
      const int below = stack.size() >= 2 ? stack[stack.size() - 2].dir.get() : parent.get();
      const bool clean = frame.clean;
      const std::string name = frame.name;
      stack.pop_back();
      bool gone = false;
      if (clean && fs::remove_folder_at(below, name) == 0) {
        ++stats.folders_removed;
        gone = true;
      } else {
        ++stats.left_behind;
      }
      if (!gone) {
        if (!stack.empty()) stack.back().clean = false;
        else all_clean = false;
      }
      continue;
    }
    const fs::DirEntry entry = frame.entries[frame.next++];
    fs::ItemInfo info;
    if (fs::info_at(frame.dir.get(), entry.name, info) != 0) {
      frame.clean = false;
      continue;
    }
    if (info.kind == fs::ItemKind::kFolder && all_digits(entry.name) && info.device == top_info.device &&
        stack.size() < kMaxTreeDepth) {
      Frame child;
      child.name = entry.name;
      if (fs::open_folder_at(frame.dir.get(), entry.name, child.dir) != 0 ||
          fs::list_folder(child.dir.get(), child.entries) != 0) {
        frame.clean = false;
        continue;
      }
      stack.push_back(std::move(child));
      continue;
    }
    if (info.kind == fs::ItemKind::kFile && is_record_file_name(entry.name)) {
      if (fs::remove_file_at(frame.dir.get(), entry.name) == 0) {
        ++stats.files_deleted;
        continue;
      }
      ++stats.left_behind;
    }
    // Anything else (a link, another mount, a file of another name) stays.
    frame.clean = false;
  }
  return all_clean ? TreeRemoval::removed : TreeRemoval::incomplete;
}

namespace {

void remove_record_trees(Registry& registry, const TempRecordKeys& keys, LeftoverStats& stats) {
  TempRecords records(registry, keys);
  for (const auto& [value, folder] : records.record_folders()) {
    // A tree that could not be removed keeps its record for the next start.
    if (remove_record_tree(folder, stats) != TreeRemoval::incomplete) {
      records.drop_record_folder(value);
    } else {
      stats.left.push_back(paths::without_trailing_separator(folder));
    }
  }
}

}  // namespace

LeftoverStats remove_leftovers_at_silent_start(Registry& registry, const TempRecordKeys& keys) {
  LeftoverStats stats;
  clear_records(registry, keys, stats);
  // The record-wipe trees of this mode too: a run killed during the record
  // wipe would otherwise leave one until the main program starts.
  remove_record_trees(registry, keys, stats);
  finish_journal(registry, keys, stats);
  return stats;
}

LeftoverStats remove_leftovers_at_main_start(Registry& registry, bool network,
                                             const std::function<bool(const std::string&)>& module_running) {
  LeftoverStats stats;
  if (module_running && (module_running(execution_module_mutex(false)) ||
                         module_running(execution_module_mutex(true)))) {
    stats.skipped = true;
    return stats;
  }
  for (bool stealth : {false, true}) {
    const TempRecordKeys keys = TempRecordKeys::for_mode(stealth, network);
    if (registry.key_exists(RegRoot::current_user, keys.tmp_files)) {
      clear_records(registry, keys, stats);
      registry.delete_tree(RegRoot::current_user, keys.tmp_files);
    }
    finish_journal(registry, keys, stats);
    remove_record_trees(registry, keys, stats);
  }
  return stats;
}

}  // namespace vp
