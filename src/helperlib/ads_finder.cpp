// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/ads_finder.h"

#include <cstdio>
#include <random>

#include "helperlib/dir_queries.h"
#include "platform/fill_file.h"
#include "platform/fs_mode.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "platform/write_place.h"
#include "wipe/streams.h"

namespace vp::helper {

namespace {

// The number of bytes read and written in each step of copy_data.
constexpr size_t kCopyBlock = 65537;
// Only stream entries whose kind equals this value are counted and named.
constexpr int32_t kAlternateData = 4;
// Each stream name is cut to this many bytes before it is joined into the list.
constexpr size_t kMaxNameChars = 199;
// A name starting with this prefix is listed without it.
const std::string kUserPrefix = "user.";

// A free name in `dir`: `base` + ".BAK", else `base` + "." + a random
// hexadecimal number, drawn until one is free.
std::string free_name(int dir, const std::string& base) {
  // info_at returning 0 means the name is taken. For "a.txt" it tries "a.txt.BAK", then names such
  // as "a.txt.1F3C9A07". After 1000 taken names, the last one drawn is returned without being
  // tested again.
  fs::ItemInfo info;
  std::string name = base + ".BAK";
  std::random_device rd;
  for (int i = 0; i < 1000 && fs::info_at(dir, name, info) == 0; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(rd()));
    name = base + "." + buf;
  }
  return name;
}

using During = KeepQuestions::During;

// Adding one to both sides keeps an empty file from dividing by zero. With size 0 the result is
// 100; with size 999 it is 0 at pos 0 and 100 at pos 999.
int copy_percent(uint64_t pos, uint64_t size) { return static_cast<int>(100 * (pos + 1) / (size + 1)); }

// How a copy ended: complete and on the device, failed, or ended by the user.
enum class CopyEnd { kDone, kFailed, kEraseWhole, kLeave };

// Without a copying callback the copy always goes on. kGoOn maps to kDone, which here means carry
// on.
CopyEnd told(const KeepQuestions& ask, uint64_t pos, uint64_t size) {
  if (!ask.copying) return CopyEnd::kDone;
  switch (ask.copying(copy_percent(pos, size))) {
    case During::kEraseWhole: return CopyEnd::kEraseWhole;
    case During::kLeave: return CopyEnd::kLeave;
    case During::kGoOn: break;
  }
  return CopyEnd::kDone;
}

CopyEnd copy_data(int from, int to, const KeepQuestions& ask) {
  uint64_t size = 0;
  if (fs::file_size(from, size) != 0) return CopyEnd::kFailed;
  std::string buf(kCopyBlock, '\0');
  uint64_t pos = 0;
  // The user is asked once at 0% before any data moves, so the copy can be ended before it starts.
  if (CopyEnd e = told(ask, pos, size); e != CopyEnd::kDone) return e;
  while (pos < size) {
    size_t got = 0;
    // A read that returns no bytes before the known size is reached counts as a failure, so a file
    // that shrank cannot loop forever.
    if (fs::read_at(from, buf.data(), buf.size(), pos, got) != 0 || got == 0) return CopyEnd::kFailed;
    if (fs::write_at(to, buf.data(), got, pos) != 0) return CopyEnd::kFailed;
    pos += got;
    if (CopyEnd e = told(ask, pos, size); e != CopyEnd::kDone) return e;
  }
  // The copy counts as done only once it is flushed to the device, so the renames in try_keep
  // follow data that is on disk.
  return fs::flush_to_device(to) == 0 ? CopyEnd::kDone : CopyEnd::kFailed;
}

struct Attempt {
  std::string kept;                   // the second name; "" when not kept
  CopyEnd end = CopyEnd::kFailed;     // why not, when not
};

// One attempt; when it does not keep the file the copy is removed.
Attempt try_keep(const std::string& path, const KeepQuestions& ask) {
  fs::Fd dir;
  std::string last;
  // The copy and the renames happen in this folder: reached as every write
  // path is.
  if (fs::open_write_parent(path, dir, last) != 0 || last.empty()) return {};
  fs::Fd src;
  if (fs::open_for_reading(dir.get(), last, src) != 0) return {};
  const std::string copy = free_name(dir.get(), last);
  fs::Fd dst;
  if (fs::create_fill_file(dir.get(), copy, dst) != 0) return {};
  fs::FileTimes times;
  const CopyEnd copied = copy_data(src.get(), dst.get(), ask);
  bool ok = copied == CopyEnd::kDone && fs::read_times(src.get(), times) == 0 &&
            fs::restore_times(dst.get(), times) == 0 && fs::copy_mode(src.get(), dst.get()) == 0;
  if (!ok) {
    fs::remove_file_at(dir.get(), copy);
    // The copy's own end (kEraseWhole or kLeave) is passed on. A copy that finished but whose
    // times or mode failed counts as kFailed.
    return {{}, copied == CopyEnd::kDone ? CopyEnd::kFailed : copied};
  }
  const std::string second = free_name(dir.get(), last);
  if (fs::rename_no_replace(dir.get(), last, second) != 0) {
    fs::remove_file_at(dir.get(), copy);
    return {};
  }
  if (fs::rename_no_replace(dir.get(), copy, last) != 0) {
    // The original is moved back to its own name before the copy is removed, so a failed second
    // rename leaves the folder as it was.
    fs::rename_no_replace(dir.get(), second, last);
    fs::remove_file_at(dir.get(), copy);
    return {};
  }
  return {paths::join(paths::parent(path), second), CopyEnd::kDone};
}

}  // namespace

// Each pass starts with the starting callback. A kept file returns its second name. kEraseWhole
// returns path, so the whole file is erased. kLeave returns an empty string. Any other failure
// asks cannot_keep, which defaults to leave when it is not set; an answer other than erase whole
// or leave tries again.
std::string keep_main_data(const std::string& path, const KeepQuestions& ask) {
  for (;;) {
    if (ask.starting) ask.starting(path);
    const Attempt attempt = try_keep(path, ask);
    if (!attempt.kept.empty()) return attempt.kept;
    // The user ended the copy with a button and confirmed it.
    if (attempt.end == CopyEnd::kEraseWhole) return path;
    if (attempt.end == CopyEnd::kLeave) return {};
    auto answer = ask.cannot_keep ? ask.cannot_keep(path) : KeepQuestions::CannotKeep::kLeave;
    if (answer == KeepQuestions::CannotKeep::kEraseWhole) return path;
    if (answer == KeepQuestions::CannotKeep::kLeave) return {};
  }
}

// count and names are reset first. It returns false when the file cannot be opened, its streams
// cannot be listed, or it has none. Streams "user.a" and "b" give count 2 and names "a, b".
bool alternate_streams_of(const std::string& path, int32_t& count, std::string& names) {
  count = 0;
  names.clear();
  fs::Fd dir;
  std::string last;
  if (fs::open_parent(path, dir, last) != 0 || last.empty()) return false;
  fs::Fd fd;
  if (fs::open_for_reading(dir.get(), last, fd) != 0) return false;
  std::vector<streamInfo> infos;
  if (!process_stream_lister().list(fd.get(), true, infos)) return false;
  for (const auto& s : infos) {
    if (s.kind != kAlternateData) continue;
    std::string name = s.name.rfind(kUserPrefix, 0) == 0 ? s.name.substr(kUserPrefix.size()) : s.name;
    if (name.size() > kMaxNameChars) name.resize(kMaxNameChars);
    if (count++) names += ", ";
    names += name;
  }
  return count > 0;
}

namespace {

struct StreamWalk {
  const StreamSearchWatch& watch;
  std::vector<AdsEntry> found;
  bool stopped = false;

  // searching is asked once for each folder. A true answer stops the whole walk, including later
  // roots. Entries on a device other than the root's are skipped, so the walk stays on one file
  // system.
  void walk(int dir, const std::string& folder, uint64_t device) {
    if (stopped || (watch.searching && watch.searching(folder))) {
      stopped = true;
      return;
    }
    std::vector<fs::DirEntry> entries;
    if (fs::list_folder(dir, entries) != 0) return;
    for (const auto& e : entries) {
      if (stopped) return;
      fs::ItemInfo info;
      if (fs::info_at(dir, e.name, info) != 0 || info.device != device) continue;
      const std::string path = folder + e.name;
      if (info.kind == fs::ItemKind::kFolder) {
        fs::Fd sub;
        // Subfolders get a trailing separator, so folder + name builds each child's path.
        if (fs::open_folder_at(dir, e.name, sub) == 0) walk(sub.get(), path + paths::kSeparator, device);
      } else if (info.kind == fs::ItemKind::kFile) {
        AdsEntry a;
        a.path = path;
        if (alternate_streams_of(path, a.stream_count, a.names)) {
          if (watch.found) watch.found(a);
          found.push_back(std::move(a));
        }
      }
    }
  }
};

}  // namespace

// A root that cannot be opened or read is skipped. After a stop, the files found so far are
// returned.
std::vector<AdsEntry> search_stream_files(const std::vector<std::string>& roots, const StreamSearchWatch& watch) {
  StreamWalk w{watch, {}, false};
  for (const auto& root : roots) {
    fs::Fd dir;
    fs::ItemInfo info;
    if (fs::open_folder(paths::without_trailing_separator(root), dir) != 0 || fs::info_of(dir.get(), info) != 0)
      continue;
    w.walk(dir.get(), paths::with_trailing_separator(root), info.device);
    if (w.stopped) break;
  }
  return std::move(w.found);
}

// Reads the settings and starts again from the first entry.
void AdsFinder::setup(const std::string& settings) {
  read_ads_settings(settings, settings_);
  position_ = 0;
}

// Returns one path per call and moves position_ past it. Unchecked and missing entries are
// skipped. With keep off, the entry's own path is returned; with keep on, the result of
// keep_main_data is returned, and an empty result (left alone) moves on to the next entry. An
// empty string means the list is finished.
std::string AdsFinder::next_file_to_erase(const KeepQuestions& ask) {
  while (position_ < settings_.entries.size()) {
    const AdsEntry& e = settings_.entries[position_++];
    if (!e.checked || !file_exists(e.path)) continue;
    if (!settings_.keep) return e.path;
    std::string result = keep_main_data(e.path, ask);
    if (!result.empty()) return result;
  }
  return {};
}

AdsFinder& library_ads_finder() {
  // A function-local static, so there is one finder for the whole process, made on the first call.
  static AdsFinder finder;
  return finder;
}

}  // namespace vp::helper
