// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Removing the temporary files an interrupted free-space wipe left behind.
// Only what the records name and what carries an own name is ever touched:
// fill files whose name passes the check (temp_names.h), and fill or record
// folders named "Erase" + three hex digits + ".tmp". Links are never
// followed and no walk leaves the volume it started on.
#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "wipe/temp_records.h"

namespace vp {

struct LeftoverStats {
  int files_deleted = 0;
  int folders_removed = 0;
  int left_behind = 0;  // own items that could not be removed
  int scrambled_finished = 0;  // items of the scramble journal removed
  bool skipped = false;  // an execution module was running
  // Where own items stay: files and folders that would not go, recorded
  // items whose folder cannot be reached now. Told to the user.
  std::vector<std::string> left;
  // Items an interrupted run was erasing and this start finished, by the
  // path they had: told too, since a resumed job then finds them gone.
  std::vector<std::string> finished;
};

// At silent's start (after it holds its instance mutex): the three places of
// its own mode's temporary-files record are cleared of own-named files, the
// fill folders are removed when they are ours and empty, its recorded
// record-wipe trees are removed, and the items of the scramble journal are
// finished (scramble_journal.h).
LeftoverStats remove_leftovers_at_silent_start(Registry& registry, const TempRecordKeys& keys);

// At the main program's start: both modes' temporary-files records are
// cleared and deleted, every recorded record-wipe tree is removed with its
// record, and the items of both modes' scramble journals are finished. While either execution module runs (normal or stealth), it may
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
