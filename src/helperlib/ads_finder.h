// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The alternate data stream finder without its window: the search for files
// that carry named streams, the erase iteration over the checked entries,
// and keeping a file's main data so that only its streams are erased.
#include <functional>
#include <string>
#include <vector>

#include "helperlib/ads_settings.h"

namespace vp::helper {

// Questions of the keeping step. Without a window nobody can answer them:
// the defaults leave the file as it is.
struct KeepQuestions {
  enum class CannotKeep { kEraseWhole, kLeave, kRetry };
  std::function<CannotKeep(const std::string& path)> cannot_keep;
  // The user's word during the copy: go on, stop keeping (erase the whole
  // file) or leave the file intact. Both ends of the copy are failures; the
  // copy is removed.
  enum class During { kGoOn, kEraseWhole, kLeave };
  // Told the progress of the copy, 0 to 100, before the first block and
  // after each one.
  std::function<During(int percent)> copying;
  // Each attempt to keep `path` begins (the window shows the file).
  std::function<void(const std::string& path)> starting;
};

// Keeps the main data of `path`: copies it to a free name beside it, gives
// the copy the file's times and mode, then moves the file (with its streams)
// to a second free name and the copy to the file's name. Returns the second
// name, which the script erases; "" when the file is left alone; `path`
// itself when the answer was to erase the whole file.
std::string keep_main_data(const std::string& path, const KeepQuestions& ask);

// Streams of kind 4 (alternate data) of the file at `path`: their number and
// names joined by ", "; false when it has none or cannot be examined.
bool alternate_streams_of(const std::string& path, int32_t& count, std::string& names);

struct StreamSearchWatch {
  // Each folder before it is searched; true stops the whole search.
  std::function<bool(const std::string& folder)> searching;
  // Each file found, at once (the window adds a row).
  std::function<void(const AdsEntry&)> found;
};

// Walks each root depth first (never through a link, never onto another
// file system) and returns the files with alternate streams, unchecked.
std::vector<AdsEntry> search_stream_files(const std::vector<std::string>& roots, const StreamSearchWatch& watch);

// The finder's state while the library is loaded.
class AdsFinder {
 public:
  // Replaces the list from a settings string and rewinds the iteration.
  void setup(const std::string& settings);
  std::string save() const { return write_ads_settings(settings_); }
  // The next checked entry whose file exists; "" at the end.
  std::string next_file_to_erase(const KeepQuestions& ask);
  AdsSettings& settings() { return settings_; }

 private:
  AdsSettings settings_;
  size_t position_ = 0;
};

AdsFinder& library_ads_finder();

}  // namespace vp::helper
