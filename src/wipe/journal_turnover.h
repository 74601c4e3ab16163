// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turning over a volume's metadata journal after an erase: the journal keeps
// copies of the directory blocks, attribute blocks and inode blocks an erase
// changed (erased names, attribute values, small files kept in the inode)
// until newer transactions overwrite them. The turnover commits enough
// transactions of its own, in an own temporary folder at the top of the
// volume, to overwrite every block of the journal, then removes the folder.
#include <cstdint>
#include <string>

#include "wipe/erase_run.h"

namespace vp {

class TempRecords;

enum class TurnoverOutcome {
  kDone,         // every block of the journal was overwritten
  kNoJournal,    // the volume keeps no journal of its own (or is neither ext4 nor xfs)
  kExternal,     // the journal is on another device: out of reach
  kFailed,       // the own folder, files or attributes could not be made
  kStopped,      // the run was stopped
};

struct TurnoverResult {
  TurnoverOutcome outcome = TurnoverOutcome::kNoJournal;
  uint64_t journal_bytes = 0;
  uint64_t blocks_logged = 0;  // journal blocks written by own transactions (at least)
  int err = 0;                 // the system's error of a failure
};

// The turnover of the journal of the ext4 or xfs volume mounted at `mount_point`.
// `records` (may be null) gets the own folder as the fill folder's place, so
// that a run cut off leaves nothing behind for long.
// Where this user may not write at the top, the own folder is made in
// `fallback_folder` (a folder of the same volume) instead.
TurnoverResult turn_over_journal(EraseRun& run, const std::string& mount_point, TempRecords* records,
                                 const std::string& fallback_folder = {});

// The turnover of every volume in run.journaled_volumes, one log line each:
// done (with the journal's size), or why copies may remain, which counts the
// volume in run.copies_may_remain.
void turn_over_journals(EraseRun& run, TempRecords* records);

// One warning per folder of run.name_residue_folders (each counted in
// run.copies_may_remain): the old names of erased items stay in its blocks.
void report_name_residue(EraseRun& run);

}  // namespace vp
