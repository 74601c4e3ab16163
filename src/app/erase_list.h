#pragma once
// The erase list: the files, folders and drives the next erase job names,
// with the add rules (existing items only, each once), add by mask, the
// refusals collected on the exception list, and sorting.
#include <cstdint>
#include <string>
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

  void remove(std::size_t index);
  void clear() { entries_.clear(); }
  // Column 0..5: name, type, size, modified, attr, full path. Each call on
  // the same column reverses that column's direction; the first ascends.
  void sort(int column);

  const std::vector<EraseListEntry>& entries() const { return entries_; }
  const std::vector<RefusedPath>& exceptions() const { return exceptions_; }
  void clear_exceptions() { exceptions_.clear(); }

  // The rows as job-script entries, in list order.
  std::vector<ScriptEntry> script_entries() const;

 private:
  void walk(int dir, const std::string& folder, const std::string& mask, bool subfolders, int depth);
  std::vector<EraseListEntry> entries_;
  std::vector<RefusedPath> exceptions_;
  uint32_t descending_ = 0;  // one bit per column
  bool sorted_once_[6] = {};
};

const char* refusal_key(AddRefusal r);

}  // namespace vp::purgo
