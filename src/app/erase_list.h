// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The erase list: the files, folders and drives the next erase job names,
// with the add rules (existing items only, each once), add by mask, the
// refusals collected on the exception list, and sorting.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/job_script.h"

namespace vp::purgo {

struct EraseListEntry {
  std::string name;       // folder name, or file name without its extension; drive: display name
  std::string type;       // "Drive" for drives, "Folder", or the file's extension
  uint64_t size = 0;
  int64_t modified = 0;   // seconds since the epoch; 0 for drives
  std::string attr;       // "DIR" for folders, else letters of a, r, h, s
  std::string full_path;
};

enum class AddRefusal { none, already_in_list, not_found, memory_error, mount_point };

struct RefusedPath {
  std::string path;
  AddRefusal reason = AddRefusal::none;
};

class EraseList {
 public:
  // Adds one path (a drive: a mounted volume's folder, whose contents are
  // erased). A path that does not exist, or is in the list already, goes to
  // the exception list instead.
  AddRefusal add(const std::string& path, bool is_drive = false, const std::string& display_name = {});
  // A text with "*" or "?" is a mask: its folder is walked (subfolders too,
  // unless the text starts with "-"), never following links or entering
  // anything mounted below the folder (another volume or a bind mount of
  // this one): such a folder or matching file goes to the exception list as
  // a mount point. Every file whose name matches is added. Any other text is
  // added as a path.
  void add_by_mask(const std::string& text);
  // The same walk over `folder` with several name masks: a file is added
  // when any of them matches its name (an empty mask matches no name).
  void add_by_masks(const std::string& folder, const std::vector<std::string>& masks, bool subfolders);

  // A row made by another list (one filled on a worker thread): appended
  // unless its path is here already ("Already in list").
  AddRefusal append(EraseListEntry entry);

  void remove(std::size_t index);
  // Several rows at once, in one pass (any order, repeats ignored).
  void remove(std::vector<std::size_t> indices);
  void clear() {
    entries_.clear();
    paths_.clear();
  }
  // Asked for each folder of a mask walk and each name in it; false ends
  // the walk there (a window's Stop, its progress).
  void set_walk_check(std::function<bool(const std::string& folder)> check) { walk_check_ = std::move(check); }
  // Column 0..5: name, type, size, modified, attr, full path. Each call on
  // the same column reverses that column's direction; the first ascends.
  void sort(int column);

  const std::vector<EraseListEntry>& entries() const { return entries_; }
  // Hands the rows over (a worker's list to the window's); empty after.
  std::vector<EraseListEntry> take_entries();
  const std::vector<RefusedPath>& exceptions() const { return exceptions_; }
  void clear_exceptions() { exceptions_.clear(); }

  // The rows as job-script entries, in list order.
  std::vector<ScriptEntry> script_entries() const;

 private:
  void walk(int dir, const std::string& folder, const std::vector<std::string>& masks, bool subfolders, int depth);
  std::vector<EraseListEntry> entries_;
  // The full paths of the rows: the duplicate test of a list of 100,000
  // rows must not compare with every row.
  std::unordered_set<std::string> paths_;
  std::vector<RefusedPath> exceptions_;
  std::function<bool(const std::string&)> walk_check_;
  bool walk_stopped_ = false;
  uint32_t descending_ = 0;  // one bit per column
  bool sorted_once_[6] = {};
};

const char* refusal_key(AddRefusal r);

}  // namespace vp::purgo
