// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Carries one file (or one folder's own streams) through overwriting and
// removal. The item is opened once, without following links, relative to
// the descriptor of its folder; every pass, the truncation, the times and
// the verification go through that descriptor, never through the path, so
// a name swapped meanwhile cannot redirect a write.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "wipe/erase_run.h"
#include "wipe/streams.h"

namespace vp {

class method;
class PassBuffer;
class BlockPump;

// Progress of the file being written, read by the progress display.
struct FileProgress {
  std::string stream_path;
  double overall = 0;  // bytes written / (passes x bytes per pass)
  double stream = 0;
  double pass = 0;
  int32_t pass_entry = 1;
  int32_t pass_count = 0;
  uint64_t bytes_written = 0;
};

// (a + 0.01) / (b + 0.01): empty items give 1 and nothing divides by zero.
inline double progress_fraction(double a, double b) { return (a + 0.01) / (b + 0.01); }

enum class RemoveResult {
  kRemoved,
  kDeferred,  // registered for the directory-entry wipe (FAT); removed there
  kFailed,
};

class fileMNGR {
 public:
  // `dir` is the descriptor of the item's folder and `name` its entry there;
  // `path` is the full path used in messages and logs.
  fileMNGR(EraseRun& run, int dir, std::string name, std::string path, bool folder = false);

  // Opens the item and lists its streams (reports "Cannot open file" with
  // retry). False when it does not exist or cannot be opened; `open_error`
  // then holds the reason.
  bool open();
  // The pass loop over every data stream, then the removal step.
  void overwrite_and_remove(method& m);
  // The pass loop alone: true when the item is to be removed.
  bool overwrite(method& m);
  // The removal step after overwrite (see remove_item for `recorded`).
  void remove(const std::string* recorded = nullptr);
  // Ends the work on the item without removing it.
  void close();
  // With defer_last_flush set before overwrite, the last pass of the
  // standard stream, when it is not verified, is written but not flushed:
  // the caller flushes it (with others) and tells the outcome here; false
  // when it failed (reported, the item is not to be removed).
  bool defer_last_flush = false;
  bool flush_pending() const { return flush_pending_; }
  bool last_pass_on_medium(int flush_error);
  // Writes the passes through the page cache instead of past it: for a
  // small file of a group, whose every pass is flushed before the next
  // one and before removal, a synchronous write per file is what costs.
  void write_through_cache() { direct_.reset(); }
  int descriptor() const { return fd_.get(); }
  int folder_descriptor() const { return dir_; }
  const std::string& entry_name() const { return name_; }
  uint64_t device() const { return device_; }
  uint64_t inode() const { return inode_; }

  PurgoMsg* sink() const { return run_.sink; }
  bool erased = false;
  FileProgress progress;
  bool finished = false;
  bool failed = false;
  bool exists = false;
  bool incomplete = false;  // stopped before every pass was written
  bool deferred = false;    // removal left to the directory-entry wipe
  // The passes did not reach the old blocks in place (copy-on-write, moved,
  // shared or encoded data): copies of the old data may remain on the volume.
  bool copies_may_remain = false;
  // ... and only because the file system moved a named stream's value
  // (not a copy-on-write volume): the old value is in free space.
  bool only_streams_moved = false;
  uint64_t cluster_size = 65536;
  uint64_t bytes_per_pass = 0;
  uint64_t slack_bytes = 0;
  std::string path;
  std::vector<streamInfo> stream_infos;
  std::vector<DataStream> data_streams;
  int open_error = 0;
  bool locked = false;  // the open failed because the item is busy or protected
  fs::VolumeInfo volume;
  // The file as it was looked at before opening; the open refuses another.
  const fs::ItemInfo* expected = nullptr;

 private:
  // A pass of every stream is on the medium: tells the tests.
  void pass_done(int32_t pass);
  bool write_streams(method& m);
  bool write_standard(method& m, const DataStream& s, BlockPump& pump);
  bool write_named(method& m, const DataStream& s, PassBuffer& buf);
  bool verify_streams(method& m);
  void report_progress(const DataStream& s, uint64_t stream_done, uint64_t pass_done);
  uint64_t written_length(const DataStream& s) const;

  EraseRun& run_;
  int dir_;
  std::string name_;
  bool folder_;
  bool resident_ = false;
  bool streams_unseen_ = false;  // has named streams the missing stream library did not list
  fs::Fd fd_;
  fs::Fd direct_;  // the same file written past the page cache; invalid where refused
  uint64_t written_total_ = 0;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  bool flush_pending_ = false;
  int32_t pending_pass_ = 0;
  std::string pending_stream_;
  std::string flush_detail_;
};

// The removal step alone, for a file (`fd` open on it) or a folder (`fd`
// may be -1), with the name scrambling, truncation and time rules of the
// item's volume.
// `recorded`: the item's scramble journal record, already written (a group
// of files records all its items at once); null: recorded here.
RemoveResult remove_item(EraseRun& run, int dir, const std::string& name, const std::string& path, int fd,
                         bool folder, const fs::VolumeInfo& volume, const std::string* recorded = nullptr);

// Writes the blocks of emptied folders (open as `folders`, each with its
// path) to the device before they are removed, and on a journaled ext4
// volume the journal back to the blocks' own places: once for all of them,
// through `holder` (a folder of the same volume). A folder whose blocks may
// keep removed names is added to run.name_residue_folders.
void write_out_emptied(EraseRun& run, int holder, const std::vector<std::pair<int, std::string>>& folders,
                       const fs::VolumeInfo& volume);

// A name of the same length with every byte but "." replaced by a letter
// A..Z drawn from the standard generator.
std::string scrambled_name(const std::string& name, StandardGenerator& rng);

// Message line of a wipe error: the kind's text, " : " and the path.
std::string wipe_error_line(int32_t kind, const std::string& path);

}  // namespace vp
