// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Free-space wiping of one volume, named by its mount point or any path on
// it (target types FREESPACE and FREESPACEFULL): fill files written pass by
// pass with the method until the volume is full, read back where the pass
// asks for it, deleted between passes; for the extended form the leftovers
// of deleted entries are overwritten too (directory entries, or file
// records on NTFS).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/volume_reach.h"
#include "wipe/erase_run.h"

namespace vp {

class method;
class TempRecords;

struct FreeSpaceOptions {
  bool full = false;                   // FREESPACEFULL
  TempRecords* records = nullptr;      // where crash clean-up finds the fill files; null: not recorded
  uint64_t fill_file_limit = uint64_t{1} << 30;  // no single fill file grows beyond this
  // silent.ini "Fill file system reserve": as administrator, let the fill
  // take the clusters ext4 holds back for its own use too, by setting the
  // volume's reserved_clusters to 0 for the time of the target. Off, that
  // live setting is never touched and the bytes held back stay unwritten
  // (the target is then not completed).
  bool fill_reserve = false;
};

enum class FreeSpaceStatus {
  kErased,        // every pass filled the volume (and the entry or record wipe ran)
  kNotCompleted,  // a failure, an Ignore, or room this process could not fill
  kStopped,       // the user stopped the run
  kCannotOpen,    // the volume could not be queried
};

struct FreeSpaceResult {
  FreeSpaceStatus status = FreeSpaceStatus::kNotCompleted;
  std::string volume;       // mount point, shown where a drive letter would stand
  std::string fill_folder;  // the own folder the fill files lived in
  uint64_t free_at_start = 0;
  uint64_t bytes_written = 0;  // over all passes
  uint64_t fill_files = 0;     // created over all passes
  int32_t passes = 0;          // passes that filled the volume
  // Free bytes out of reach of this process after the last pass, never
  // written: the administrator's reserve for an ordinary user, the clusters
  // the file system holds back for the administrator without fill_reserve.
  uint64_t reserve_unwritten = 0;
  bool fill_stalled = false;   // free space stopped dropping while writing
  // Room the volume still offered after the fill was flushed again and
  // again, but that writes could not take.
  uint64_t fill_unwritten = 0;
  // Free bytes no fill file could take, asked while the fill files held all
  // they could: the free extents the file system still listed (xfs keeps a
  // share of every allocation group), or on btrfs the free room of metadata
  // chunks, where deleted names and small files kept inline remain.
  // Deleted data there may survive: the run says so and counts the volume
  // among the items of which copies may remain.
  uint64_t out_of_reach = 0;
  std::vector<fs::DeviceRange> unreached;  // where the file system could tell
  uint64_t entries_filled = 0;
  uint64_t folders_done = 0;
  uint64_t records_allocated = 0;
  uint64_t left_behind = 0;    // fill files that could not be deleted
  bool erased() const { return status == FreeSpaceStatus::kErased; }
};

// Wipes the free space of the volume holding `path`. Logs the item line and
// its outcome, reports failures through the run's sink with the wipe error
// kinds, honours the run's stop flags between blocks, and always deletes
// its fill files and folders before returning.
FreeSpaceResult wipe_free_space(EraseRun& run, const std::string& path, method& m, const FreeSpaceOptions& opt = {});

// Progress weight of a free-space target for the identification stage: the
// bytes this process can fill on the volume holding `path` (0 when it
// cannot be queried). The erase adds the same amount to the done weight.
uint64_t free_space_weight(const std::string& path);

// Watches a fill for a volume whose free count stops dropping while data is
// written to it (compression, counters that lag): after every `window`
// bytes written the free count must have gone down.
class FillWatch {
 public:
  explicit FillWatch(uint64_t window = uint64_t{256} << 20) : window_(window) {}
  // False once a whole window was written without the free count dropping.
  bool keep_going(uint64_t written, uint64_t free_now);

 private:
  uint64_t window_;
  bool started_ = false;
  uint64_t mark_written_ = 0;
  uint64_t mark_free_ = 0;
};

// Protection of restore points while a volume is full: nothing on this
// system deletes snapshots when a volume fills up, so there is nothing to
// hold open (holding files open would only exhaust descriptors).
inline void protect_restore_points(const std::string& /*volume*/) {}

}  // namespace vp
