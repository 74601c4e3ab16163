// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/extents.h"

#include <algorithm>

#include "common/texts.h"
#include "platform/fs_streams.h"
#include "wipe/wipe_texts.h"

namespace vp {

namespace {

// True when every byte of extent `b` is covered by `after` (sorted by
// logical offset) at the same physical place.
bool range_kept(const fs::Extent& b, const std::vector<fs::Extent>& after) {
  // Walks `pos` from the start of `b` to its end through the extents that cover it, each of which
  // must map `pos` to the same physical byte; e.g. `b` at logical 0, length 8192, physical 1000 is
  // kept by (0, 4096, 1000) and (4096, 4096, 5096), but not if the second now starts at physical
  // 9000.
  const uint64_t end = b.logical + b.length;
  uint64_t pos = b.logical;
  for (const fs::Extent& a : after) {
    const uint64_t a_end = a.logical + a.length;
    // Extents that end before `pos` are passed over; this relies on `after` being sorted.
    if (a_end <= pos) continue;
    if (a.logical > pos) return false;  // a hole now where data was
    // `a` covers pos: the physical place of pos must not differ.
    if (a.inline_data != b.inline_data) return false;
    if (a.physical + (pos - a.logical) != b.physical + (pos - b.logical)) return false;
    pos = std::min(end, a_end);
    if (pos >= end) return true;
  }
  // Running out of extents before `end` means the tail of `b` is no longer mapped.
  return pos >= end;
}

}  // namespace

bool extents_moved(const std::vector<fs::Extent>& before, const std::vector<fs::Extent>& after) {
  std::vector<fs::Extent> sorted = after;
  // The sort is what lets `range_kept` read a gap before `pos` as a hole.
  std::sort(sorted.begin(), sorted.end(), [](const fs::Extent& x, const fs::Extent& y) { return x.logical < y.logical; });
  for (const fs::Extent& b : before) {
    // Empty extents have no bytes that could have moved.
    if (b.length == 0) continue;
    if (!range_kept(b, sorted)) return true;
  }
  return false;
}

bool extents_unsafe(const std::vector<fs::Extent>& list) {
  return std::any_of(list.begin(), list.end(), [](const fs::Extent& e) { return e.unsafe; });
}

void ExtentWatch::record_before(int fd, bool copy_on_write) {
  copy_on_write_ = copy_on_write;
  before_.clear();
  // When the listing fails, `check_after` leaves `known`, `moved` and `shared` false.
  recorded_ = fs::file_extents(fd, before_) == 0;
}

void ExtentWatch::record_streams_before(int fd) {
  streams_before_.clear();
  streams_recorded_ = fs::stream_blocks(fd, streams_before_) == 0;
}

ExtentFindings ExtentWatch::check_after(int fd) const {
  ExtentFindings f;
  f.copy_on_write = copy_on_write_;
  std::vector<fs::Extent> streams_after;
  // The streams are compared on their own, even when the main extents were not recorded.
  if (streams_recorded_ && fs::stream_blocks(fd, streams_after) == 0)
    f.streams_moved = extents_moved(streams_before_, streams_after);
  if (!recorded_) return f;
  std::vector<fs::Extent> after;
  if (fs::file_extents(fd, after) != 0) return f;
  f.known = true;
  f.moved = extents_moved(before_, after);
  // One extent flagged unsafe, before or after the writes, marks the file shared.
  f.shared = extents_unsafe(before_) || extents_unsafe(after);
  return f;
}

std::vector<std::string> extent_notes(const ExtentFindings& f, const std::string& path) {
  std::vector<std::string> out;
  if (f.copy_on_write) out.push_back(silent_text("ERASE_EXTENTSCOW") + path);
  if (f.moved) out.push_back(silent_text("ERASE_EXTENTSMOVED") + path);
  if (f.shared) out.push_back(silent_text("ERASE_EXTENTSSHARED") + path);
  if (f.streams_moved) out.push_back(wipe_text("WIPE_STREAMSMOVED") + path);
  return out;
}

}  // namespace vp
