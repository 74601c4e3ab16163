// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/find_file.h"

#include "helperlib/drives.h"
#include "job/mask.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"

namespace vp::helper {

namespace {

struct Search {
  const std::string& name;
  const FindWatch& watch;
  bool stopped = false;

  bool stop_requested(const std::string& folder) {
    if (!stopped && watch.searching && watch.searching(folder)) stopped = true;
    return stopped;
  }

  // `dir` is open on `folder` (with its trailing separator); `device` is
  // the file system the search started on.
  std::string search(int dir, const std::string& folder, uint64_t device) {
    if (stop_requested(folder)) return {};
    std::vector<fs::DirEntry> entries;
    if (fs::list_folder(dir, entries) != 0) return {};
    for (const auto& e : entries)
      if (match_name_mask(name, e.name)) return folder + e.name;
    for (const auto& e : entries) {
      if (stopped) return {};
      fs::ItemInfo info;
      if (fs::info_at(dir, e.name, info) != 0 || info.kind != fs::ItemKind::kFolder) continue;
      if (info.device != device) continue;  // another volume mounted here
      fs::Fd sub;
      if (fs::open_folder_at(dir, e.name, sub) != 0) continue;
      std::string found = search(sub.get(), folder + e.name + paths::kSeparator, device);
      if (!found.empty() || stopped) return found;
    }
    return {};
  }
};

}  // namespace

std::string find_first_in(const std::string& name, const std::vector<std::string>& starts,
                          const FindWatch& watch) {
  if (name.empty() || !paths::is_passable(name)) return {};
  Search s{name, watch};
  for (const auto& start : starts) {
    if (start.empty() || !paths::is_passable(start)) continue;
    fs::Fd dir;
    if (fs::open_folder(paths::without_trailing_separator(start), dir) != 0) continue;
    fs::ItemInfo info;
    if (fs::info_of(dir.get(), info) != 0) continue;
    std::string found = s.search(dir.get(), paths::with_trailing_separator(start), info.device);
    if (!found.empty() || s.stopped) return found;
  }
  return {};
}

std::string find_first(const std::string& name, const std::string& folder, const FindWatch& watch) {
  std::vector<std::string> starts;
  if (!folder.empty()) {
    starts.push_back(folder);
  } else {
    for (const auto& d : usable_drives()) starts.push_back(d.mount_point);
  }
  return find_first_in(name, starts, watch);
}

}  // namespace vp::helper
