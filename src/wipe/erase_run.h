// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one erase run shares between the target expansion and the file
// manager: the sink, the options that govern erasing, the stop flags, the
// log, the counters and the lists handed on to later stages.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "job/mask.h"
#include "job/purgo_msg.h"
#include "platform/storage_kind.h"

namespace vp {

class StreamLister;
class StandardGenerator;
class ScrambleJournal;

// The job options erasing reads (see settings_from_options).
struct EraseSettings {
  ExcludeMasks exclude;
  int32_t erase_older_then = -1;  // days; off when not positive
  bool recycle = false;
  bool scramble = true;           // SCRAMBLE_FILE_PROPERTIES
  bool write_through = true;      // NO_BUFFERING
  uint32_t buffer_size = 524800;
  bool wipe_files = true;
  bool wipe_file_slack = true;
  bool low_level_wipe = true;
  bool alternate_streams = true;
  bool isaac = true;
};

// Reasons of the list of items not erased.
inline constexpr int32_t kReasonMissing = 4;
inline constexpr int32_t kReasonFailed = 6;

struct NotErasedItem {
  std::string path;
  int32_t reason = kReasonFailed;
  // Busy or protected items only: the restart handling may retry those.
  // A missing file or a refused access is never scheduled.
  bool schedulable = false;
  std::string why;  // the reason, as the log says it
};

// A folder whose directory entries are wiped after the files (FAT volumes);
// `remove` when the folder itself is to be removed then.
struct RegisteredFolder {
  std::string path;
  bool remove = false;
  // The folder as it was when registered: by the time it is filled or
  // removed its path may lead to another folder, which is left alone.
  uint64_t device = 0;
  uint64_t inode = 0;
  bool is(uint64_t dev, uint64_t ino) const { return inode != 0 && dev == device && ino == inode; }
};

// Receives the erase log's item and error lines (texts ready to write).
class EraseLogLines {
 public:
  virtual ~EraseLogLines() = default;
  virtual void item(const std::string& line) = 0;
  virtual void error(const std::string& line) = 0;
  // An error line that also goes to the user at once (standard error in a
  // console run): what the user must know even without a log.
  virtual void warning(const std::string& line) { error(line); }
  // A line about the volume rather than the item under way: written on its
  // own (an errors-only log keeps it without the item) and shown at once.
  virtual void notice(const std::string& line) { warning(line); }
};

// The directory-entry wipe of registered folders, supplied by the free-space
// stage; without it registered folders are only removed.
class EntryWiper {
 public:
  virtual ~EntryWiper() = default;
  virtual void wipe_entries(const std::vector<RegisteredFolder>& folders) = 0;
};

struct EraseRun {
  PurgoMsg* sink = nullptr;
  EraseLogLines* log = nullptr;
  EntryWiper* entry_wiper = nullptr;
  // null: the process's lister (process_stream_lister()); a default-made
  // StreamLister gives single streams.
  const StreamLister* streams = nullptr;
  const StreamLister& stream_lister() const;
  StandardGenerator* rng = nullptr;       // null: the process-wide generator
  // Where the removal step records items while it gives them random names
  // (null: not recorded).
  ScrambleJournal* journal = nullptr;
  EraseSettings settings;
  // Told when a pass of a file is on the medium (its path, the pass
  // entry), before the next pass is written and before the file goes: the
  // tests look at the raw volume there. Unset in the programs.
  std::function<void(const std::string& path, int32_t pass)> pass_on_medium;
  // Called before the sink is asked about an item: a group of files
  // waiting for their last flush is settled first (file_batch.h).
  std::function<void()> before_report;

  // Stop flags: raised by an abort answer or from outside.
  bool stop = false;
  std::function<bool()> poll_stop;  // the run controller's flags
  bool stopped() const { return stop || (poll_stop && poll_stop()); }
  void raise_stop() { stop = true; }

  // Lists handed on.
  std::vector<NotErasedItem> not_erased;
  std::vector<RegisteredFolder> registered;
  bool scrambled = false;

  // Identification (counting walk).
  // A preview hears of each file counted and each folder the erase would
  // remove, with the index of the list entry being counted.
  std::function<void(size_t entry, const std::string& path, uint64_t bytes)> counted_file;
  std::function<void(size_t entry, const std::string& path)> counted_folder;
  size_t counting_entry = 0;
  uint64_t identified_files = 0;
  uint64_t identified_bytes = 0;
  uint64_t identified_registry = 0;
  uint64_t total_weight = 0;
  // Erasing.
  uint64_t done_weight = 0;
  uint64_t erased_files = 0;
  uint64_t erased_bytes = 0;  // bytes per pass of every erased file
  // Pass bytes of files and free-space fill files that went past the page
  // cache (the rest went through it and its flush): tells where the file
  // system took direct writes.
  uint64_t direct_bytes = 0;
  // Items erased whose old blocks were not overwritten in place
  // (copy-on-write, shared, moved or encoded extents).
  uint64_t copies_may_remain = 0;
  // Volumes (mount points) for which the user was told how to destroy such
  // copies: once per volume and run.
  std::set<std::string> copies_warned;
  // Mount points of journaled volumes (ext4) where items were removed: their
  // journals keep copies of the changed metadata until turned over.
  // Each with a folder of the volume where an item was removed: the turnover's
  // own folder goes there when the volume's top is not writable.
  std::map<std::string, std::string> journaled_volumes;
  // Folders where names were removed whose blocks keep the old names (hashed
  // ext4 folders, xfs): told once per folder at the end of the erase.
  std::set<std::string> name_residue_folders;
  // Set while folders are removed whose blocks were written out (and the
  // journal written back) for all of them at once: the removal does not
  // write out each again.
  bool folders_written_out = false;
  // Devices (st_dev) whose storage was looked at for overwriting in place:
  // its notice is given once per volume and run.
  std::set<uint64_t> storage_checked;
  // What the storage under a device is; null: the system's sysfs
  // (fs::overwrite_in_place).
  std::function<fs::StorageFinding(uint64_t device)> storage_probe;

  // Names of multiply linked files met inside the job's targets, by
  // (device, inode): such a file is erased only when all its names are.
  std::map<std::pair<uint64_t, uint64_t>, uint32_t> linked_names;
  // The names counted there, by (folder device, folder inode, name): a name
  // two entries of the job lead to is one name.
  std::set<std::tuple<uint64_t, uint64_t, std::string>> linked_names_seen;

  void log_item(const std::string& s) const {
    if (log) log->item(s);
  }
  void log_error(const std::string& s) const {
    if (log) log->error(s);
  }
  void log_warning(const std::string& s) const {
    if (log) log->warning(s);
  }
  void log_notice(const std::string& s) const {
    if (log) log->notice(s);
  }
  // Why the item under way failed: the error kind and the system's error
  // number of its last report (ask_retry notes them) or of a step that
  // failed without asking. Each item starts with none noted.
  int32_t failure_kind = kErrorUnclassified;
  int failure_err = 0;
  // A reason of our own where no system error fits (a file with other
  // names outside the job): shown in place of the system's message.
  std::string failure_note;
  // The noted failure went to the sink as a question (ask_retry).
  bool failure_reported = false;
  // The sink writes every report with its reason into the same log (the
  // run controller's does): a reported failure's reason is not written
  // again after "Erase not completed".
  bool sink_logs_reports = false;
  void note_failure(int32_t kind, int err) {
    failure_kind = kind;
    failure_err = err;
    failure_note.clear();
    failure_reported = false;
  }
  // The noted reason as the log and the list of items not erased say it.
  std::string failure_reason() const;
  void clear_failure() { note_failure(kErrorUnclassified, 0); }
  // "Erase not completed", followed by its reason (the text of the noted
  // error kind and the system's message) unless the log has it already
  // from the question about it.
  void log_not_completed() const;
  void add_not_erased(const std::string& path, int32_t reason, bool schedulable) {
    not_erased.push_back({path, reason, schedulable, failure_reason()});
  }
  // Asks the sink; an abort answer raises the stop flags. True to retry.
  // `detail` tells the log where the work stood (write_error_detail).
  bool ask_retry(int32_t kind, const std::string& path, int err, uint32_t allowed = kAnswersRetryAbort,
                 const std::string& detail = {});
};

}  // namespace vp
