// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run controller's hand-over to the wipe engine for one job:
// identification (counting) and the erase stage over the target list, with
// registry targets erased here and the kinds this build cannot erase yet
// reported as not erased.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exec/run_state.h"
#include "lang/target_list.h"

namespace vp {

class PurgoMsg;
class Registry;
class method;
struct JobOptions;

struct EraseStageSetup {
  PurgoMsg* sink = nullptr;
  std::function<void(const std::string&)> log_item;   // item and info lines
  std::function<void(const std::string&)> log_error;  // error lines
  std::function<void(const std::string&)> log_warning;  // error lines the user sees at once too
  std::function<void(const std::string&)> log_notice;   // volume lines, on their own, seen at once too
  std::function<bool()> stopped;                      // the run's stop flags
  method* job_method = nullptr;                       // the job's erase method
  const JobOptions* options = nullptr;
  Registry* registry = nullptr;                       // null: registry targets fail
  bool stealth = false;                               // which temporary-file records to keep
  bool network = false;
  bool wipe_system_files_slack = false;               // silent.ini
  bool fill_file_system_reserve = false;              // silent.ini
  // Tests replace the free-space wipe (it fills a whole volume).
  std::function<bool(const eitem&, method&)> free_space;
  // Tests confine the Recycle Bin target to bins of their own; empty: the
  // user's bins on every volume.
  std::function<std::vector<std::string>()> trash_folders;
  // A preview's ears on identification (see EraseRun).
  std::function<void(size_t entry, const std::string& path, uint64_t bytes)> counted_file;
  std::function<void(size_t entry, const std::string& path)> counted_folder;
};

// Identification alone, as a job's erase stage does it, with ears on every
// file counted and every folder the erase would remove (`entry`: index in
// `grouped`). False, with the mask in `bad_mask`, when an EXCLUDE mask of
// `options` does not parse: then nothing is counted.
bool identify_for_preview(const eitemlist& grouped, const JobOptions& options,
                          const std::function<void(size_t entry, const std::string& path, uint64_t bytes)>& counted_file,
                          const std::function<void(size_t entry, const std::string& path)>& counted_folder,
                          std::string* bad_mask);

// Files, folders and slack first, then registry entries, then free space,
// then everything else, each group in list order.
eitemlist group_for_erasing(const eitemlist& list);

class EraseStage {
 public:
  explicit EraseStage(EraseStageSetup setup);
  ~EraseStage();
  EraseStage(const EraseStage&) = delete;
  EraseStage& operator=(const EraseStage&) = delete;

  // False when an EXCLUDE mask does not parse (`bad_mask` names it): then
  // nothing may be erased, or the files the mask protects would go.
  bool settings_ok(std::string* bad_mask);

  void identify(const eitemlist& list, RunStats& stats);
  // Walks the grouped list; afterwards the items not erased are known.
  void erase(const eitemlist& list, RunStats& stats);

  // Progress of the file work, 0..1: the items done, and the share
  // `item_fraction` of the item `object` being erased now.
  double file_progress(const std::string& object, double item_fraction);
  // Paths of items not erased and whether a restart could erase them.
  struct Leftover {
    std::string path;
    bool schedulable = false;
    std::string why;  // the reason the engine gave; empty where it gave none
  };
  const std::vector<Leftover>& not_erased() const { return not_erased_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string current_object_;
  uint64_t current_weight_ = 0;
  std::vector<Leftover> not_erased_;
};

}  // namespace vp
