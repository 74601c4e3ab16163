// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns the entries of a target list into erase operations: files by mask
// (with or without subfolders), whole folders, folder contents, single
// files and the emptying of the Recycle Bins. Free space, file slack and
// registry entries go to their own stages through `other_targets`.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "job/target_entry.h"
#include "platform/look_pool.h"
#include "wipe/erase_run.h"
#include "wipe/walk.h"

namespace vp {

class method;

class TargetExpander {
 public:
  // Finds the method an entry names ("" = the default method).
  using MethodFor = std::function<method&(const std::string& name)>;
  // Handles an entry of a type this class does not erase itself.
  using OtherTargets = std::function<void(const eitem& entry, method& m)>;
  // Counts an entry of such a type during identification.
  using OtherCount = std::function<void(const eitem& entry)>;

  TargetExpander(EraseRun& run, MethodFor method_for) : run_(run), method_for_(std::move(method_for)) {}
  OtherTargets other_targets;
  OtherCount other_count;
  // The folders that hold the Recycle Bins; empty: every mounted volume's
  // and the user's own (see trash.h).
  std::function<std::vector<std::string>()> trash_folders;

  // Identification: counts files, bytes and weights; erases nothing.
  void count(const eitemlist& list);
  // The erase walk over entries in the order given (the controller groups
  // them beforehand), then the closing work: removal of registered folders
  // and the list of those that stayed.
  void erase(const eitemlist& list);
  void finish();
  // Runs the directory-entry wipe of the registered folders; with `settle`
  // the folders waiting for it are removed (or listed as not erased) and
  // the list is emptied.
  void wipe_registered(bool settle);

  // The handlers, one per target type; true when everything was erased.
  bool erase_files_by_mask(const std::string& folder, const std::string& mask, bool subfolders, method& m);
  bool erase_folder(const std::string& folder, method& m);
  bool erase_folder_contents(const std::string& folder, method& m);
  bool erase_single_file(const std::string& path, method& m);
  bool empty_recycle_bins(method& m);

  void set_no_filter(bool v) { no_filter_ = v; }

 private:
  // What identification saw of a named target: the erase must meet the same
  // folder holding the same item there, or leave the name alone.
  struct Identified {
    uint64_t parent_device = 0;
    uint64_t parent_inode = 0;
    bool item = false;  // the item was there
    uint64_t device = 0;
    uint64_t inode = 0;
  };

  // Resolves a named target once. While counting, records what it found;
  // while erasing, checks it against that: ESTALE when the folder or the
  // item is another than identification saw, EPERM (with `foreign_link`)
  // for a link of another user on the path, else 0 or the system's error.
  int resolve_target(const std::string& path, NamedItem& out);
  static bool refused(int err, const NamedItem& n) { return err == ESTALE || (err == EPERM && !n.foreign_link.empty()); }
  // Reports a named target refused that way: not erased, with the reason.
  void refuse_target(const std::string& path, const NamedItem& n, int err, bool folder, bool item_line);
  bool erase_tree(WalkFrame root, int parent_dir, bool top, method& m);
  bool finish_folder(WalkFrame& done, int parent_dir, method& m);
  // Emptied folders of an ext4 volume wait in their parent's frame and go
  // together, with one journal write-back for all (at most kEmptiedBatch
  // waiting in the whole walk, each holding a descriptor).
  static constexpr size_t kEmptiedBatch = 256;
  bool waits_for_siblings(const WalkFrame& done) const;
  void remove_emptied(WalkFrame& holder, method& m);
  int open_target_folder(const std::string& folder, NamedItem& named, WalkFrame& out, int32_t missing_kind);
  // A folder target that cannot be opened: refused, or missing.
  void target_folder_failed(const std::string& folder, const NamedItem& named, int err, bool item_line);
  void count_tree(const std::string& folder, const std::string& mask, bool subfolders, bool all_files,
                  bool folder_weights, bool top_weight);
  // `known`: what a look at the entry already found (nullptr: look now).
  void count_file(int dir, const std::string& name, const std::string& path, fs::FsKind kind,
                  const fs::ItemInfo* known = nullptr);
  // Counts the files of a batch the look pool looked at.
  void count_looked(const fs::LookBatch& b);
  void count_entry(const eitem& e);
  void erase_entry(const eitem& e);

  EraseRun& run_;
  MethodFor method_for_;
  bool no_filter_ = false;
  bool identifying_ = false;
  std::map<std::string, Identified> identified_;  // by path, without a trailing "/"
  // Looks at the files of the folders the counting walk enters (made at the first).
  std::unique_ptr<fs::LookPool> look_pool_;
};

}  // namespace vp
