// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/streams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/install_dirs.h"
#include "common/texts.h"
#include "platform/fs_handle.h"
#include "platform/fs_streams.h"

namespace vp {

namespace {

// The lister calls back without a context argument; the list being filled
// belongs to the calling thread.
thread_local std::vector<streamInfo>* t_collect = nullptr;

// Called by the library once per stream record; records arriving while no list is being filled are
// ignored.
void collect(const StreamID* rec) {
  if (t_collect != nullptr && rec != nullptr) t_collect->push_back(StreamLister::from_record(*rec));
}

}  // namespace

std::string stream_kind_text(int32_t kind) {
  switch (kind) {
    case 1: return "Standard data";
    case 2: return "Extended attribute data";
    case 3: return "Security descriptor data";
    case 4: return "Alternative data stream";
    case 5: return "Hard link information";
    case 6: return "Property data";
    default: return "Unknown stream ID : " + std::to_string(kind);
  }
}

// The lister stays in single-stream mode with a start-up message when the library cannot be opened
// or lacks the export.
StreamLister StreamLister::load(const std::string& folder) {
  StreamLister l;
  std::string err;
  l.lib_ = DynLib::open(folder + "/libbackup.so", &err);
  if (l.lib_.loaded())
    l.fn_ = reinterpret_cast<DetectStreamsFn>(l.lib_.symbol(kDetectStreamsExport));
  if (l.fn_ == nullptr) l.message_ = silent_text("NTSYS_ERRORLOADINGBACKUP");
  return l;
}

// message_taken_ is mutable so the shared const lister can still hand its message out only once.
std::string StreamLister::take_message() const {
  if (message_taken_) return {};
  message_taken_ = true;
  return message_;
}

const StreamLister& process_stream_lister() {
  // An installed system keeps the library in its private library folder.
  static const StreamLister lister = [] {
    // Every folder but the last is checked for the library file, and the first that holds it is
    // loaded; otherwise the last folder, or the executable's folder when there are none, is
    // loaded, so any failure message names that attempt.
    const std::vector<std::string> folders = helper_library_folders(executable_folder());
    for (std::size_t i = 0; i + 1 < folders.size(); ++i) {
      if (regular_file_exists(folders[i] + "/libbackup.so")) return StreamLister::load(folders[i]);
    }
    return StreamLister::load(folders.empty() ? executable_folder() : folders.back());
  }();
  return lister;
}

streamInfo StreamLister::from_record(const StreamID& rec) {
  streamInfo s;
  s.kind = static_cast<int32_t>(rec.kind);
  s.kind_text = stream_kind_text(s.kind);
  s.size = rec.size;
  // The claimed length is clamped to kMaxStreamNameBytes, rounded down to whole UTF-16 units, then
  // clamped to the record's name field: a claim of 401 bytes becomes 398, that is 199 units.
  uint32_t bytes = std::min<uint32_t>(rec.name_bytes, kMaxStreamNameBytes) & ~1u;
  bytes = std::min<uint32_t>(bytes, static_cast<uint32_t>(sizeof rec.name));
  for (uint32_t i = 0; i < bytes / 2; ++i) {
    char16_t u = rec.name[i];
    // Names travel one byte per unit; anything wider is not a name this
    // system could have produced.
    s.name.push_back(u <= 0xFF ? static_cast<char>(u) : '?');
  }
  return s;
}

bool StreamLister::list(int fd, bool alternate_streams, std::vector<streamInfo>& out) const {
  out.clear();
  fs::ItemInfo info;
  if (fs::info_of(fd, info) != 0) return false;
  // t_collect points at the local list only while the library call runs; a negative result drops
  // whatever was collected and falls back to the single-stream listing below.
  if (fn_ != nullptr && alternate_streams) {
    std::vector<streamInfo> got;
    t_collect = &got;
    int32_t n = fn_(fs::descriptor_path(fd).c_str(), &collect);
    t_collect = nullptr;
    if (n >= 0) {
      std::vector<std::string> actual;
      fs::list_streams(fd, actual);
      for (auto& s : got) {
        // A reported name may have been clamped, so it is matched against the item's real
        // attribute names; one with no unique match is skipped.
        if (s.kind != 1 && !s.name.empty()) {
          std::string real = resolve_stream_name(s.name, actual);
          if (real.empty()) continue;  // gone meanwhile
          s.name = real;
        }
        out.push_back(std::move(s));
      }
      return true;
    }
  }
  // Fallback: a file is its one unnamed stream of its current size, while a folder gets no streams
  // and still counts as examined.
  if (info.kind == fs::ItemKind::kFile) {
    streamInfo s;
    s.kind = 1;
    s.kind_text = stream_kind_text(1);
    s.size = info.size;
    out.push_back(std::move(s));
  }
  return true;
}

std::vector<DataStream> data_streams_of(const std::string& item_path, const std::vector<streamInfo>& infos) {
  std::vector<DataStream> out;
  for (const auto& s : infos) {
    // Only standard data (1) and alternative data streams (4) are overwritten; for "/a/f" and a
    // stream "x" the display path is "/a/f:x".
    if (s.kind != 1 && s.kind != 4) continue;
    DataStream d;
    d.is_standard = s.kind == 1;
    d.name = d.is_standard ? std::string() : s.name;
    d.path = d.is_standard ? item_path : item_path + ":" + s.name;
    d.size = s.size;
    out.push_back(std::move(d));
  }
  return out;
}

// An exact match wins; otherwise exactly one longer name must begin with the reported one: "ab"
// against {"abc"} gives "abc", against {"abc","abd"} gives "".
std::string resolve_stream_name(const std::string& reported, const std::vector<std::string>& actual) {
  if (std::find(actual.begin(), actual.end(), reported) != actual.end()) return reported;
  std::string found;
  for (const auto& a : actual) {
    if (a.size() > reported.size() && a.compare(0, reported.size(), reported) == 0) {
      if (!found.empty()) return {};
      found = a;
    }
  }
  return found;
}

}  // namespace vp
