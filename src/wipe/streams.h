// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stream lister of the wipe engine: which streams a file or folder has,
// and which of them get overwritten. The listing comes from the "backup"
// library, loaded once by full path from the program folder; without it
// every file is one unnamed stream.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backup/stream_id.h"
#include "platform/dynlib.h"

namespace vp {

// Longest stream name taken from a lister record, in bytes: 199 UTF-16
// units. Longer claims are clamped, so a faulty lister cannot make the
// engine read past the record.
inline constexpr uint32_t kMaxStreamNameBytes = 398;

struct streamInfo {
  int32_t kind = 1;
  std::string kind_text;
  std::string name;  // empty for the unnamed data; else the attribute name
  uint64_t size = 0;
};

struct DataStream {
  std::string path;  // for display: the item's path, then ":" and the name for named streams
  std::string name;  // attribute name; empty for the standard data
  uint64_t size = 0;
  bool is_standard = false;
};

// "Standard data", "Alternative data stream", ... ("Unknown stream ID : n").
std::string stream_kind_text(int32_t kind);

class StreamLister {
 public:
  // No library: single-stream mode.
  StreamLister() = default;
  // Loads lib`backup`.so from `folder`. On failure the lister stays in
  // single-stream mode and `message()` holds the start-up message.
  static StreamLister load(const std::string& folder);

  bool stream_aware() const { return fn_ != nullptr; }
  // The message shown once at start when the library or its function is
  // missing; empty when loaded.
  const std::string& message() const { return message_; }
  // The same message, handed out only the first time it is asked for.
  std::string take_message() const;

  // Streams of the open item `fd`. With `alternate_streams` off, outside the
  // stream-aware mode, or when the lister fails, a regular file is one
  // unnamed stream of its current size (a folder then has none). Returns
  // false when the item cannot be examined at all.
  bool list(int fd, bool alternate_streams, std::vector<streamInfo>& out) const;

  // Converts one lister record (exposed for the bounds tests).
  static streamInfo from_record(const StreamID& rec);

 private:
  DynLib lib_;
  DetectStreamsFn fn_ = nullptr;
  std::string message_;
  mutable bool message_taken_ = false;
};

// The process's lister, loaded on first use from the program folder.
const StreamLister& process_stream_lister();

// The streams that get overwritten (kinds 1 and 4), with display paths.
std::vector<DataStream> data_streams_of(const std::string& item_path, const std::vector<streamInfo>& infos);

// Matches a possibly clamped name against the item's real attribute names;
// empty when none or more than one fits.
std::string resolve_stream_name(const std::string& reported, const std::vector<std::string>& actual);

}  // namespace vp
