// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/recycle_bins.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "helperlib/dir_queries.h"
#include "helperlib/drives.h"
#include "helperlib/helper_texts.h"
#include "helperlib/info2.h"
#include "helperlib/string_functions.h"
#include "platform/fill_file.h"
#include "platform/write_place.h"
#include "platform/fs_handle.h"
#include "platform/fs_rename_file.h"
#include "platform/paths.h"
#include "platform/small_file.h"
#include "platform/wall_clock.h"
#include "wipe/trash.h"

namespace vp::helper {

namespace {

constexpr size_t kIndexLimit = 64u << 20;  // far above any real index
constexpr size_t kSmallLimit = 1u << 20;   // a .trashinfo or $I file

std::string join(const std::string& a, const std::string& b) { return paths::join(a, b); }

bool has_entries(const std::string& folder) {
  std::vector<FolderEntry> e;
  return list_entries(folder, e) && !e.empty();
}

// "1" for a file, "2" for a folder, "" when neither exists.
std::string kind_item(const std::string& path) {
  if (directory_exists(path)) return std::string("2") + '\0' + path + '\0';
  if (file_exists(path)) return std::string("1") + '\0' + path + '\0';
  return std::string("") + '\0';
}

std::string quoted(const std::string& path) {
  if (path.find_first_of(" \"") == std::string::npos) return path;
  std::string out = "\"";
  for (char c : path) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A new file written whole and flushed; an old one of that name (a leftover
// of an interrupted run) is removed first, never followed.
void write_new_file(int dir, const std::string& name, const std::string& bytes) {
  fs::remove_file_at(dir, name);
  fs::Fd fd;
  int err = fs::create_fill_file(dir, name, fd);
  if (err == 0) err = fs::write_at(fd.get(), bytes.data(), bytes.size(), 0);
  if (err == 0) err = fs::flush_to_device(fd.get());
  if (err != 0) throw RecycleError(name + ": " + fs::error_message(err));
}

std::string remove_older_info2(const std::string& folder, long days, int64_t now) {
  std::string out = std::string("1") + '\0' + join(folder, "info2.000") + '\0';
  fs::Fd dir;
  // The index is rewritten in this folder: reached as every write path is.
  if (fs::open_write_folder(paths::without_trailing_separator(folder), dir, nullptr, {.follow_last = false}) != 0)
    throw RecycleError(helper_text("DLL_RECYCLE_INVALID1") + folder);
  std::string data;
  int err = read_small_file(join(folder, "info2"), kIndexLimit, data);
  if (err != 0) throw RecycleError(join(folder, "info2") + ": " + fs::error_message(err));
  Info2File index;
  if (!read_info2(data, index)) throw RecycleError(helper_text("DLL_RECYCLE_INVALID1") + folder);
  Info2File kept = index;
  kept.records.clear();
  for (const auto& r : index.records) {
    auto age = whole_days_since(r.deleted, now);
    if (!age) throw RecycleError(helper_text("DLL_RECYCLE_INVALID2") + folder);
    if (*age > days) {
      auto name = recycled_name(r);
      out += name ? kind_item(join(folder, *name)) : std::string("") + '\0';
    } else {
      kept.records.push_back(r);
    }
  }
  write_new_file(dir.get(), "info2.tmp", write_info2(kept));
  fs::remove_file_at(dir.get(), "info2.000");
  if ((err = fs::rename_file_no_replace(dir.get(), "info2", "info2.000")) != 0) {
    fs::remove_file_at(dir.get(), "info2.tmp");
    throw RecycleError(join(folder, "info2") + ": " + fs::error_message(err));
  }
  if ((err = fs::rename_file_no_replace(dir.get(), "info2.tmp", "info2")) != 0) {
    // The bin must never be left without an index: the old one goes back.
    fs::rename_file_no_replace(dir.get(), "info2.000", "info2");
    fs::remove_file_at(dir.get(), "info2.tmp");
    throw RecycleError(helper_text("DLL_RECYCLE_INDEXRESTORED") + folder);
  }
  return out;
}

std::string remove_older_trash(const std::string& bin, long days, int64_t now) {
  std::string out;
  const std::string info = join(bin, "info");
  std::vector<FolderEntry> entries;
  if (!list_entries(info, entries)) return out;
  const std::string suffix = ".trashinfo";
  for (const auto& e : entries) {
    if (e.folder || e.name.size() <= suffix.size() ||
        e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string text;
    if (read_small_file(join(info, e.name), kSmallLimit, text) != 0) continue;
    auto when = trashinfo_deletion(text);
    if (!when || (now - *when) / 86400 <= days) continue;  // unreadable dates are kept
    out += kind_item(join(join(bin, "files"), e.name.substr(0, e.name.size() - suffix.size())));
    out += std::string("1") + '\0' + join(info, e.name) + '\0';
  }
  return out;
}

std::string remove_older_dollar(const std::string& folder, long days, int64_t now) {
  std::string out;
  std::vector<FolderEntry> entries;
  if (!list_entries(folder, entries)) return out;
  for (const auto& e : entries) {
    if (e.folder || e.name.size() < 3 || e.name.compare(0, 2, "$I") != 0) continue;
    std::string data;
    if (read_small_file(join(folder, e.name), kSmallLimit, data) != 0) continue;
    auto when = dollar_i_deletion(data);
    if (!when) continue;
    auto age = whole_days_since(*when, now);
    if (!age || *age <= days) continue;
    out += kind_item(join(folder, "$R" + e.name.substr(2)));
    out += std::string("1") + '\0' + join(folder, e.name) + '\0';
  }
  return out;
}

bool has_file(const std::string& folder, const std::string& name) { return file_exists(join(folder, name)); }

// Folders directly below a Windows bin of an NTFS volume (one per user).
std::vector<std::string> per_user_folders(const std::string& bin) {
  std::vector<FolderEntry> entries;
  std::vector<std::string> out;
  if (list_entries(bin, entries))
    for (const auto& e : entries) out.push_back(join(bin, e.name));
  return out;
}

}  // namespace

BinSources BinSources::of_system() {
  BinSources s;
  s.trash_folders = recycle_bin_folders();
  for (const auto& d : usable_drives())
    if (d.kind != fs::FsKind::kOther) s.windows_roots.emplace_back(d.mount_point, d.kind == fs::FsKind::kNtfs);
  return s;
}

std::vector<BinFolder> nonempty_bins(const BinSources& sources) {
  std::vector<BinFolder> out;
  for (const auto& t : sources.trash_folders)
    if (has_entries(join(t, "files")) || has_entries(join(t, "info"))) out.push_back({t, BinKind::kTrash, false});
  for (const auto& [root, ntfs] : sources.windows_roots) {
    std::vector<FolderEntry> entries;
    if (!list_entries(root, entries)) continue;
    for (const auto& e : entries) {
      if (!e.folder) continue;
      const std::string up = upper(e.name);
      BinKind kind;
      if (up == "RECYCLED" || up == "RECYCLER") kind = BinKind::kInfo2;
      else if (up == "$RECYCLE.BIN") kind = BinKind::kRecycleBin;
      else continue;
      const std::string path = join(root, e.name);
      if (has_entries(path)) out.push_back({path, kind, ntfs});
    }
  }
  return out;
}

std::string recycle_dirs(const BinSources& sources) {
  std::vector<std::string> paths_found;
  std::set<std::string> seen;
  for (const auto& b : nonempty_bins(sources))
    if (seen.insert(upper(b.path)).second) paths_found.push_back(b.path);
  std::sort(paths_found.begin(), paths_found.end(),
            [](const std::string& a, const std::string& b) { return upper(a) < upper(b); });
  std::string out;
  for (const auto& p : paths_found) out += p + '\0';
  return out;
}

std::string recycle_folders_for_wiping(const BinSources& sources) {
  std::vector<std::string> found;
  for (const auto& b : nonempty_bins(sources)) {
    if (b.ntfs && b.kind != BinKind::kTrash) {
      for (auto& f : per_user_folders(b.path)) found.push_back(std::move(f));
    } else {
      found.push_back(b.path);
    }
  }
  std::string out;
  for (size_t i = 0; i < found.size(); ++i) {
    if (i) out += '\0';
    out += quoted(found[i]);
  }
  return out;
}

std::string remove_older_than(const std::string& folder, const std::string& days_text, int64_t now) {
  const std::optional<long> parsed = read_decimal(days_text);
  if (!parsed) throw RecycleError("days: " + days_text);
  const long days = *parsed;
  const std::string f = paths::without_trailing_separator(folder);
  if (has_file(f, "info2") || has_file(f, "INFO2")) return remove_older_info2(f, days, now);
  if (directory_exists(join(f, "info")) && directory_exists(join(f, "files"))) return remove_older_trash(f, days, now);
  std::vector<FolderEntry> entries;
  if (list_entries(f, entries))
    for (const auto& e : entries)
      if (e.name.rfind("$I", 0) == 0) return remove_older_dollar(f, days, now);
  // Neither kind of bin: the index cannot be opened.
  throw RecycleError(join(f, "info2") + ": " + fs::error_message(2));
}

std::string empty_recycle_items(const BinSources& sources, const std::string& root) {
  std::optional<uint64_t> device;
  if (!root.empty()) {
    fs::Fd dir;
    fs::ItemInfo info;
    if (fs::open_folder(paths::without_trailing_separator(root), dir) != 0 || fs::info_of(dir.get(), info) != 0)
      return {};
    device = info.device;
  }
  std::string out;
  auto add_folder_items = [&](const std::string& folder) {
    std::vector<FolderEntry> entries;
    if (!list_entries(folder, entries)) return;
    for (const auto& e : entries)
      out += std::string(e.folder ? "2" : "1") + '\0' + join(folder, e.name) + '\0';
  };
  for (const auto& b : nonempty_bins(sources)) {
    if (device) {
      fs::Fd dir;
      fs::ItemInfo info;
      if (fs::open_folder(b.path, dir) != 0 || fs::info_of(dir.get(), info) != 0 || info.device != *device) continue;
    }
    if (b.kind == BinKind::kTrash) {
      add_folder_items(join(b.path, "files"));
      add_folder_items(join(b.path, "info"));
    } else if (b.ntfs) {
      for (const auto& u : per_user_folders(b.path)) add_folder_items(u);
    } else {
      add_folder_items(b.path);
    }
  }
  return out;
}

std::optional<int64_t> trashinfo_deletion(std::string_view text) {
  const std::string_view key = "DeletionDate=";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line.rfind(key, 0) == 0) {
      std::string value(line.substr(key.size()));
      int y, mo, d, h, mi, s;
      char tail = 0;
      if (std::sscanf(value.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) < 6) return std::nullopt;
      int64_t out = 0;
      if (!wall_seconds_of(y, mo, d, h, mi, s, out)) return std::nullopt;
      return out;
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<uint64_t> dollar_i_deletion(std::string_view data) {
  if (data.size() < 24) return std::nullopt;
  auto u64 = [&](size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[at + static_cast<size_t>(i)]);
    return v;
  };
  const uint64_t version = u64(0);
  if (version == 1) {
    if (data.size() < 24 + 520) return std::nullopt;
  } else if (version == 2) {
    if (data.size() < 28) return std::nullopt;
    uint32_t chars = 0;
    for (int i = 3; i >= 0; --i) chars = (chars << 8) | static_cast<unsigned char>(data[24 + static_cast<size_t>(i)]);
    if (chars == 0 || chars > 32768 || data.size() - 28 < static_cast<size_t>(chars) * 2) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return u64(16);
}

}  // namespace vp::helper
