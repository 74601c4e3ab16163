// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/good_job.h"

#include <algorithm>

#include "app/settings.h"
#include "platform/fs_handle.h"
#include "platform/fs_trash.h"
#include "platform/paths.h"

namespace vp::purgo {

// A relative path is refused before the file system is touched. The lookup goes through the
// parent's descriptor, so a link counts as itself.
bool item_exists(const std::string& path) {
  if (!path.starts_with('/')) return false;
  fs::Fd dir;
  std::string last;
  fs::ItemInfo info;
  return fs::open_parent(path, dir, last) == 0 && fs::info_at(dir.get(), last, info) == 0 &&
         info.kind != fs::ItemKind::kMissing;
}

RecycleLines trash_lines(const Settings& settings) {
  RecycleLines r;
  // Every existing Trash folder is kept in bins; only its "files" and "info" subfolders that exist
  // go into folders.
  for (const std::string& bin : fs::existing_trash_folders()) {
    r.bins.push_back(bin);
    for (const char* part : {"files", "info"}) {
      const std::string p = paths::join(bin, part);
      if (item_exists(p)) r.folders.push_back(p);
    }
  }
  // Both lists are sorted so the job names the folders in the same order whatever order the
  // folders were found in.
  std::sort(r.bins.begin(), r.bins.end());
  std::sort(r.folders.begin(), r.folders.end());
  r.retention = settings.erase_options.is_on("DataRetention");
  r.days = settings.erase_options.get("ERASEOLDERTHEN");
  return r;
}

bool trash_empty(const RecycleLines& lines) {
  for (const std::string& f : lines.folders) {
    fs::Fd dir;
    std::vector<fs::DirEntry> names;
    // A folder that can't be opened or listed counts as holding something, like a non-empty one.
    // With no folders at all the result is true.
    if (fs::open_folder(f, dir) != 0 || fs::list_folder(dir.get(), names) != 0 || !names.empty()) return false;
  }
  return true;
}

void keep_good_window_choices(SettingsSection& good) {
  static constexpr const char* kStored[] = {"EraseForGoodDestroyRecycle", "EraseForGoodDeletedInfo",
                                            "EraseForGoodWipefreespace",  "EraseForGoodwipeslack",
                                            "EraseForGoodscrambleproperties", "EraseForGoodDrives"};
  // Write-through is forced on while each key is written back with its current value, then
  // restored to what it was.
  const bool was = good.write_through();
  good.set_write_through(true);
  for (const char* name : kStored) good.set_string(name, good.get(name));
  good.set_write_through(was);
}

GoodChoices good_choices(const SettingsSection& good) {
  GoodChoices c;
  c.deleted_info = good.is_on("EraseForGoodDeletedInfo");
  c.slack = good.is_on("EraseForGoodwipeslack");
  c.free_space = good.is_on("EraseForGoodWipefreespace");
  c.properties = good.is_on("EraseForGoodscrambleproperties");
  return c;
}

std::vector<std::string> stored_good_drives(const std::string& stored) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Using <= lets the piece after the last line break, and a whole empty string, be read too.
  // Pieces that come back empty are dropped, so blank lines and a trailing break add nothing.
  while (start <= stored.size()) {
    std::size_t end = stored.find('\n', start);
    if (end == std::string::npos) end = stored.size();
    std::string v = drive_as_mount_point(stored.substr(start, end - start));
    start = end + 1;
    if (!v.empty()) out.push_back(std::move(v));
  }
  return out;
}

std::string good_drives_text(const std::vector<std::string>& mount_points) {
  std::string joined;
  // A line break goes between mount points and none at the end, which is the form
  // stored_good_drives reads.
  for (const std::string& m : mount_points) joined += (joined.empty() ? "" : "\n") + m;
  return joined;
}

}  // namespace vp::purgo
