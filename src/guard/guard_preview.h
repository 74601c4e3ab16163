// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a Privacy Guard job would erase, found without erasing anything: the
// job's script is run by the interpreter as silent runs it, with a library
// loader that calls only the exports that declare they read (each export
// that changes something is replaced by its counting twin, or not called),
// and its target list is counted by the wipe engine's identification, as
// silent counts it, with ears on every file and folder it meets. No job
// file is written and no program is started.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lang/dll_call.h"
#include "job/target_entry.h"
#include "lang/options.h"

namespace vp::guard {

class Package;

struct PreviewFile {
  std::string path;
  uint64_t bytes = 0;
};

// Rows a store would lose: `count` rows of kind `what` ("cookies",
// "history", "form entries") belonging to `key` (a host, a table).
struct PreviewRows {
  std::string store;
  std::string what;
  std::string key;
  int64_t count = 0;
};

struct AreaPreview {
  std::string name;     // the area's name (its id on the command line)
  std::string caption;  // its full name
  std::vector<PreviewFile> files;
  std::vector<std::string> folders;
  std::vector<PreviewRows> rows;
  std::vector<std::string> others;  // entries of other kinds, as their arguments read
  uint64_t bytes() const;
  int64_t row_count() const;
};

// What silent's own stages give a preview (they live above this library;
// purgo hands them in, see app/guard_choice.h): the order in which the
// erase takes the entries, the entries no job may hold, and identification
// with ears on every file and folder.
struct PreviewStages {
  std::function<eitemlist(const eitemlist&)> order;
  std::function<std::vector<std::string>(const eitemlist&)> refusals;
  std::function<bool(const eitemlist& grouped, const JobOptions& options,
                     const std::function<void(size_t, const std::string&, uint64_t)>& counted_file,
                     const std::function<void(size_t, const std::string&)>& counted_folder, std::string* bad_mask)>
      identify;
  bool complete() const { return order && refusals && identify; }
};

struct GuardPreview {
  std::vector<AreaPreview> areas;  // in the order of the job
  std::vector<std::string> told;     // what the job would show the user
  std::vector<std::string> refused;  // "library.FUNCTION" calls that would change something: not made
  std::vector<std::string> problems; // script errors, refused entries, a refused job
  bool job_refused = false;          // the real run would erase nothing of it
  std::string error;                 // why there is no preview at all
};

// The loader a preview calls the libraries through (DllLoader::standard in
// preview mode), with its refusals and texts collected into `into`.
void make_preview_loader(DllLoader& loader, GuardPreview& into);

// Runs `job_text` (Package::job_text) through `loader`, which must be a
// preview loader (else nothing is run and `error` says so).
GuardPreview preview_job_text(const std::string& job_text, DllLoader& loader, const PreviewStages& stages);

// The package's checked areas, without the categories in `excluded`, as the
// job of a real run would hold them. The package should have been loaded
// with a preview loader (Package::set_preview) when its ONCREATE handlers run.
GuardPreview preview_package(Package& package, const JobOptions& options, const std::set<std::string>& excluded,
                             const PreviewStages& stages);

}  // namespace vp::guard
