// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Targets no job may name, as "rm --preserve-root" refuses "/": the root
// folder and the system's top folders (erasing inside them stays possible),
// and anything that holds the running program, the libraries it runs on, its
// erase methods or its registry store. A job that names one is wrong as a
// whole, so the run controller refuses all of it before anything is counted
// or erased.
//
// Paths are compared as their text reads (after the "." and ".." resolution
// of the target list) and again with every link followed, and the system
// folders also by identity (device and inode), so that a link to "/" or a
// second mount of it is caught as well.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lang/target_list.h"
#include "platform/path_identity.h"

namespace vp {

class Registry;

// What must survive every job: files (matched by FILES and SUBFILES masks
// too) and folders (only whole-folder targets reach them).
struct GuardedPlaces {
  struct Item {
    std::string path;
    bool folder = false;
  };
  std::vector<Item> items;
  void add_file(const std::string& path);
  void add_folder(const std::string& path);
};

enum class GuardReason {
  kNone,
  kSystemFolder,  // "/" or a top folder of the system
  kHoldsGuarded,  // would erase a guarded file or folder
};

struct GuardVerdict {
  GuardReason reason = GuardReason::kNone;
  std::string target;  // the path of the entry that was looked at
  std::string guarded; // the system folder or guarded item it reaches
  explicit operator bool() const { return reason != GuardReason::kNone; }
};

// "/", "/usr", "/etc", "/bin", "/sbin", "/lib", "/lib64" and every other
// "/lib*", "/boot", "/var", "/proc", "/sys", "/dev", "/run"; the path as
// its text reads, without trailing separators.
bool is_system_top_folder(const std::string& path);

// The rules on paths as written (no file system access).
GuardVerdict guard_entry_text(const eitem& entry, const GuardedPlaces& places);

// The rules on the text, then on the path with its links followed, then the
// identity of the system folders. The identities are looked up once, when
// the guard is made (one job's entries are checked with one guard).
class TargetGuard {
 public:
  explicit TargetGuard(const GuardedPlaces& places);
  GuardVerdict check(const eitem& entry) const;

 private:
  const GuardedPlaces& places_;
  std::vector<std::pair<std::string, PathIdentity>> system_folders_;
};

inline GuardVerdict guard_entry(const eitem& entry, const GuardedPlaces& places) {
  return TargetGuard(places).check(entry);
}

// What the run would say of each entry no job may hold ("/", a system
// folder, the program's own files): empty when the job may run.
std::vector<std::string> job_refusal_texts(const eitemlist& entries);

// The program file and libraries of this process, the method folders with
// their files, the registry store's files (nullptr: none).
GuardedPlaces guarded_places_of_this_run(const std::vector<std::string>& method_folders, const Registry* registry);

}  // namespace vp
