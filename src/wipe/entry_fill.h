// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The directory-entry wipe: a folder's directory is filled with empty,
// own-named files until it can take no more entries (the volume being full,
// it cannot grow), so that every slot where a deleted name stood is
// overwritten; then the files are deleted again. Used for the whole volume
// (FREESPACEFULL on file systems other than NTFS) and for the folders that
// file removal registered on FAT volumes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wipe/erase_run.h"

namespace vp {

class SpaceHolder;
class TempRecords;

// No folder gets more entries than a FAT directory can hold at all; on file
// systems whose directories grow without limit this is what ends the fill.
inline constexpr uint64_t kMaxEntriesPerFolder = 65536;

struct EntryFillResult {
  uint64_t entries = 0;     // files created (and deleted again)
  uint64_t left = 0;        // own entry files that could not be deleted
  bool stopped = false;
};

class EntryFiller {
 public:
  EntryFiller(EraseRun& run, TempRecords* records, SpaceHolder* holder)
      : run_(run), records_(records), holder_(holder) {}
  // Fills the open folder `dir` (full path `path`) and cleans it up again;
  // the clean-up runs also after a stop.
  EntryFillResult fill(int dir, const std::string& path, uint64_t limit = kMaxEntriesPerFolder);
  // Total entries filled so far, for the status line.
  uint64_t total_entries() const { return total_; }
  // Called after every few entries (status lines).
  std::function<void(const std::string& path, uint64_t in_folder)> on_progress;

 private:
  EraseRun& run_;
  TempRecords* records_;
  SpaceHolder* holder_;
  uint64_t total_ = 0;
};

struct DriveEntryResult {
  bool volume_full = false;  // the volume could be made full first
  uint64_t folders_counted = 0;
  uint64_t folders_done = 0;
  uint64_t entries = 0;
  bool stopped = false;
  bool completed = false;
};

// Every folder of the volume below `root` (normally its mount point), in
// pre-order, on this mount only, links never followed. `skip_dev_ino`
// names the own fill folder, which is left out. The holder is released at
// the end.
DriveEntryResult wipe_drive_entries(EraseRun& run, const std::string& root, SpaceHolder& holder,
                                    TempRecords* records, uint64_t skip_device = 0, uint64_t skip_inode = 0);

// Order of the registered-folder wipe: a folder inside another comes before
// it, others in byte order; lists above 1001 folders keep their order.
// Duplicates are merged (a removal flag wins).
std::vector<RegisteredFolder> order_registered(const std::vector<RegisteredFolder>& folders);

// The directory-entry wipe of the registered folders (FAT removal rule).
class RegisteredFolderWiper : public EntryWiper {
 public:
  RegisteredFolderWiper(EraseRun& run, TempRecords* records) : run_(run), records_(records) {}
  // Fills each folder's directory, then removes it when registered for
  // removal; folders that are gone already are passed over.
  void wipe_entries(const std::vector<RegisteredFolder>& folders) override;
  uint64_t entries() const { return entries_; }
  uint64_t folders_done() const { return done_; }

 private:
  EraseRun& run_;
  TempRecords* records_;
  uint64_t entries_ = 0;
  uint64_t done_ = 0;
};

}  // namespace vp
