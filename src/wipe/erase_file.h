// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Erasing one file found in a folder or named by a target, with the job's
// filters, the confirmation, the hard-link rule and the log lines.
#include <cstdint>
#include <string>

#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "wipe/erase_run.h"

namespace vp {

class method;

enum class FileOutcome {
  kErased,
  kFiltered,   // refused by a filter: left alone, its folders stay
  kDeclined,   // the user said no: treated like a filtered file
  kNotErased,  // reported and listed as not erased
  kStopped,    // the run was stopped before this file was started
  kPending,    // overwritten; handed to a group of files (FileBatch) that settles it
};

class FileBatch;
class fileMNGR;

// True when the filters let the file go: minimum age (ERASEOLDERTHEN) and
// exclusion masks (EXCLUDE, matched against the whole path).
bool file_passes_filter(const EraseRun& run, bool no_filter, const std::string& path, int64_t modified);

// Weight of one file in the progress base.
uint64_t file_weight(uint64_t size, fs::FsKind kind);

// Erases file `name` in the open folder `dir`. Links are removed as links,
// device nodes, FIFOs and sockets are left with a log line, and so is
// anything mounted on the name (reported as a mount point). With `named`,
// the entry must still be that item (device and inode), else it is left.
// With `batch`, a file whose last pass can wait for the group's flush is
// handed to it after its passes (kPending).
FileOutcome erase_one_file(EraseRun& run, int dir, const std::string& name, const std::string& path, method& m,
                           bool no_filter, fs::FsKind fs_kind, const fs::ItemInfo* named = nullptr,
                           FileBatch* batch = nullptr);

// The end of a file's erase, once it is overwritten and removed (or not):
// weights, counters, "Erased OK" or "Erase not completed".
FileOutcome settle_file(EraseRun& run, fileMNGR& f, const std::string& path, fs::FsKind fs_kind);

// Logs a mount point met inside a target (or named by it) as an item that
// was not erased, with a warning naming it.
void report_mount_point(EraseRun& run, const std::string& path, bool folder);

// Remembers a multiply linked file found inside the targets (counting walk).
void note_linked_name(EraseRun& run, const fs::ItemInfo& info, int dir, const std::string& name);

}  // namespace vp
