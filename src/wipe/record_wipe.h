// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record wipe of NTFS volumes (FREESPACEFULL): while the volume is full,
// an own folder tree of numbered folders takes every file record the volume
// can still give; the folders that got no subfolders are then swapped for
// small files of random bytes, so that the records' free parts, where
// deleted small files kept their data, are overwritten; then the tree goes.
#include <cstdint>
#include <string>

#include "wipe/erase_run.h"

namespace vp {

class SpaceHolder;
class TempRecords;

struct RecordWipeResult {
  uint64_t allocated = 0;  // folders created
  uint64_t rewritten = 0;  // leaf folders swapped for random files
  bool stopped = false;
  bool completed = false;  // allocation and swap ran, and the tree is gone
};

// No tree grows beyond this many folders, whatever the volume claims.
inline constexpr uint64_t kMaxRecordFolders = 200000;

// Builds the tree in a new own folder below `parent` (full path), recorded
// in the record-folder list so that a crash leaves it to the next start.
// The holder (attached to the volume) is released before the swap.
RecordWipeResult wipe_file_records(EraseRun& run, const std::string& parent, SpaceHolder& holder,
                                   TempRecords* records, uint64_t limit = kMaxRecordFolders);

}  // namespace vp
