// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a file's data sits on the disk, before the first pass and after the
// last. Overwriting in place only destroys the old bytes when every pass
// lands on the very blocks that held them; a file system that moves data,
// shares it between files, stores it encoded or copies on write leaves old
// copies that no file-level pass can reach. The erase still goes on, and
// the log says which of these was seen, so the user knows a free-space wipe
// (or more) is needed.
#include <string>
#include <vector>

#include "platform/fs_volume.h"

namespace vp {

struct ExtentFindings {
  bool known = false;          // the file system answered both queries
  bool moved = false;          // data that was mapped before is elsewhere (or gone) after
  bool shared = false;         // shared, encoded, of unknown place, or not placed even after a flush
  bool copy_on_write = false;  // the file system writes this file's new data to new places
  // A block that held named streams before is not theirs after: the file
  // system moved the values (into the record, or to a new block) and freed
  // the old block with the old values in it. Also every named stream on xfs,
  // which replaces a value by adding the new one and removing the old.
  bool streams_moved = false;
  // Any of these: the passes may not have reached the old blocks, and
  // copies of the old data may remain on the volume.
  bool any() const { return moved || shared || copy_on_write || streams_moved; }
};

// True when some byte mapped in `before` is not mapped to the same physical
// place in `after`. Extents may be split or merged between the two lists
// (an unwritten extent that was written, a neighbour that was joined):
// only the mapping of each byte counts. Ranges that were holes before may
// be filled by the passes; that moves no old data.
bool extents_moved(const std::vector<fs::Extent>& before, const std::vector<fs::Extent>& after);

// True when some extent is shared, encoded, unknown or still not placed.
bool extents_unsafe(const std::vector<fs::Extent>& list);

// Records the extents of one open file before its first pass and checks
// them after its last, on the same descriptor.
class ExtentWatch {
 public:
  // `copy_on_write`: the file's new data goes to new places (see
  // fs::file_copies_on_write). A file system that cannot be asked (most
  // FUSE ones) leaves the watch unknown.
  void record_before(int fd, bool copy_on_write);
  // The blocks of the named streams too (for items that have any).
  void record_streams_before(int fd);
  ExtentFindings check_after(int fd) const;

 private:
  bool streams_recorded_ = false;
  std::vector<fs::Extent> streams_before_;
  bool recorded_ = false;
  bool copy_on_write_ = false;
  std::vector<fs::Extent> before_;
};

// The log lines for the findings, each text followed by `path`; none when
// nothing was found.
std::vector<std::string> extent_notes(const ExtentFindings& f, const std::string& path);

}  // namespace vp
