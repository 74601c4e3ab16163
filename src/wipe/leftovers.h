#pragma once
// Removing the temporary files an interrupted free-space wipe left behind.
// Only what the records name and what carries an own name is ever touched:
// fill files whose name passes the check (temp_names.h), and fill or record
// folders named "Erase" + three hex digits + ".tmp". Links are never
// followed and no walk leaves the volume it started on.
#include <functional>
#include <string>

#include "platform/registry.h"
#include "wipe/temp_records.h"

namespace vp {

struct LeftoverStats {
  int files_deleted = 0;
  int folders_removed = 0;
  int left_behind = 0;  // own items that could not be removed
  bool skipped = false;  // an execution module was running
};

// At silent's start (after it holds its instance mutex): the three places of
// its own mode's temporary-files record are cleared of own-named files, and
// the fill folder is removed when it is one of ours and empty.
LeftoverStats remove_leftovers_at_silent_start(Registry& registry, const TempRecordKeys& keys);

// At the main program's start: both modes' temporary-files records are
// cleared and deleted, and every recorded record-wipe tree is removed with
// its record. While either execution module runs (normal or stealth), it may
// be filling a volume at this very moment, so nothing is done.
// `module_running` tells whether a named mutex is held.
LeftoverStats remove_leftovers_at_main_start(Registry& registry, bool network,
                                             const std::function<bool(const std::string&)>& module_running);

// Names of the two execution-module mutexes (normal and stealth).
std::string execution_module_mutex(bool stealth);

// Deletes the own-named files ending in "." + mask in one folder.
void clear_place(const std::string& folder, const std::string& mask, LeftoverStats& stats);
enum class TreeRemoval {
  removed,     // the tree is gone
  absent,      // nothing of that name exists (any more)
  not_ours,    // not named like a record-wipe folder, or not a folder: untouched
  incomplete,  // something in it could not be removed, or is not ours
};
// Removes one record-wipe tree: its numbered folders and "<number>.tmp"
// files, then the folder itself.
TreeRemoval remove_record_tree(const std::string& folder, LeftoverStats& stats);

}  // namespace vp
