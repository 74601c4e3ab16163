// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/dir_queries.h"

#include <cstdio>
#include <set>

#include "helperlib/string_functions.h"
#include "job/mask.h"
#include "platform/fs_handle.h"
#include "platform/fs_protect.h"
#include "platform/paths.h"

namespace vp::helper {

namespace {

// Attributes as the platform map gives them: read-only = no write bit for
// the owner, hidden = a name starting with ".", system = neither a regular
// file nor a folder, or protected by the owner's immutable / append flags.
constexpr uint32_t kOwnerWrite = 0200;  // the owner's write bit of a mode

// Builds the script attribute bits from the item's kind, mode and name. For example, a regular
// file ".x" with mode 0444 and no protection gives hidden | read-only = 0x0003. A link is never
// read-only. When nothing applies, the result is kAttrNormal (0x0080).
uint32_t attributes_of(int dir, const std::string& name, const fs::ItemInfo& info) {
  uint32_t a = 0;
  if (info.kind == fs::ItemKind::kFolder) a |= kAttrDirectory;
  if (info.kind == fs::ItemKind::kLink) a |= kAttrReparsePoint;
  if (!(info.mode & kOwnerWrite) && info.kind != fs::ItemKind::kLink) a |= kAttrReadOnly;
  if (!name.empty() && name.front() == '.') a |= kAttrHidden;
  if (info.kind == fs::ItemKind::kSpecial) a |= kAttrSystem;
  // `dir` is the open parent folder, so `name` is looked up relative to it. The protection flags
  // are asked only for regular files and folders.
  if ((info.kind == fs::ItemKind::kFile || info.kind == fs::ItemKind::kFolder) && fs::protection_of(dir, name).any())
    a |= kAttrSystem;
  return a == 0 ? kAttrNormal : a;
}

// Item at a path, its last component not followed.
bool info_by_path(const std::string& path, fs::ItemInfo& info) {
  // "/" has no parent, so the root itself is opened and examined. Any other path is examined as
  // its last component inside the opened parent, which describes a link at the end instead of
  // following it.
  if (path.empty() || !paths::is_passable(path)) return false;
  if (path == "/") {
    fs::Fd root;
    return fs::open_folder("/", root) == 0 && fs::info_of(root.get(), info) == 0;
  }
  fs::Fd dir;
  std::string last;
  if (fs::open_parent(path, dir, last) != 0 || last.empty()) return false;
  return fs::info_at(dir.get(), last, info) == 0;
}

// Splits "folder/mask" at its last separator.
void split_pattern(const std::string& pattern, std::string& folder, std::string& mask) {
  size_t cut = pattern.find_last_of(paths::kSeparators);
  if (cut == std::string::npos) {
    folder.clear();
    mask = pattern;
  } else {
    folder = pattern.substr(0, cut + 1);
    mask = pattern.substr(cut + 1);
  }
}

}  // namespace

std::string folder_prefix(std::string_view folder) { return paths::with_trailing_separator(folder); }

// `out` is cleared first, so a failure leaves it empty.
bool list_entries(const std::string& folder, std::vector<FolderEntry>& out) {
  out.clear();
  if (folder.empty() || !paths::is_passable(folder)) return false;
  fs::Fd dir;
  if (fs::open_folder(paths::without_trailing_separator(folder), dir) != 0) return false;
  std::vector<fs::DirEntry> entries;
  if (fs::list_folder(dir.get(), entries) != 0) return false;
  for (const auto& e : entries) {
    fs::ItemInfo info;
    if (fs::info_at(dir.get(), e.name, info) != 0) continue;  // gone since the listing
    FolderEntry fe;
    fe.name = e.name;
    fe.folder = info.kind == fs::ItemKind::kFolder;
    fe.attributes = attributes_of(dir.get(), e.name, info);
    out.push_back(std::move(fe));
  }
  return true;
}

bool file_exists(const std::string& path) {
  fs::ItemInfo info;
  // Links and special items count as files here, since only folders are excluded. A link to a
  // folder is not followed, so it counts as a file too.
  return info_by_path(path, info) && info.kind != fs::ItemKind::kFolder;
}

bool directory_exists(const std::string& path) {
  std::string p = path;
  // Removes one trailing separator but keeps "/" whole: "a/" becomes "a", "/" stays "/".
  if (!p.empty() && paths::is_separator(p.back()) && p.size() > 1) p.pop_back();
  fs::ItemInfo info;
  return info_by_path(p, info) && info.kind == fs::ItemKind::kFolder;
}

std::string attribute_digits(uint32_t attributes) {
  char buf[16];
  // Only the low 16 bits are printed; a hidden directory (0x0012) gives "0012".
  std::snprintf(buf, sizeof buf, "%04X", attributes & 0xFFFFu);
  return buf;
}

std::string dir_subdirs(const std::string& folder, const std::string& mask) {
  std::vector<FolderEntry> entries;
  std::string out;
  if (!list_entries(folder, entries)) return out;
  for (const auto& e : entries)
    if (e.folder && match_name_mask(mask, e.name)) out += e.name + '\0';
  return out;
}

std::string dir_files(const std::string& folder, const std::string& mask) {
  std::vector<FolderEntry> entries;
  std::string out;
  if (!list_entries(folder, entries)) return out;
  for (const auto& e : entries)
    if (!e.folder && match_name_mask(mask, e.name)) out += e.name + '\0';
  return out;
}

// Subfolders are listed without the mask and files with it. The byte 1 is added even when the
// listing fails, so a folder that cannot be read gives just "\x01".
std::string dir_contents(const std::string& folder, const std::string& mask) {
  std::vector<FolderEntry> entries;
  std::string out;
  const bool listed = list_entries(folder, entries);
  if (listed)
    for (const auto& e : entries)
      if (e.folder) out += e.name + '\0';
  out += '\x01';
  if (listed)
    for (const auto& e : entries)
      if (!e.folder && match_name_mask(mask, e.name)) out += e.name + attribute_digits(e.attributes) + '\0';
  return out;
}

std::string dir_contents_streams(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::string out;
  if (list_entries(folder, entries))
    for (const auto& e : entries)
      if (e.folder) out += e.name + '\0';
  out += '\x01';
  return out;
}

std::string update_check_strings(std::string_view old_list, const std::string& pattern,
                                 const std::string& kinds) {
  // Upper-casing lets "d", "f" or "df" work.
  const std::string k = upper(kinds);
  const bool folders = k.find('D') != std::string::npos;
  const bool files = k.find('F') != std::string::npos;
  std::set<std::string> checked;
  std::string_view rest = old_list;
  // Keeps only the checked names of the old list, upper-cased so that the later lookup ignores
  // case.
  while (!rest.empty()) {
    size_t z = rest.find('\0');
    std::string_view item = z == std::string_view::npos ? rest : rest.substr(0, z);
    if (chk_flags(item) & kChkChecked) checked.insert(upper(chk_text(item)));
    if (z == std::string_view::npos) break;
    rest.remove_prefix(z + 1);
  }
  std::string folder, mask;
  split_pattern(pattern, folder, mask);
  std::vector<FolderEntry> entries;
  std::string out;
  // When the folder cannot be listed, the result is empty, not the old list.
  if (!list_entries(folder, entries)) return out;
  for (const auto& e : entries) {
    if (!match_name_mask(mask, e.name)) continue;
    if (e.folder ? !folders : !files) continue;
    // Only the checked flag is carried over; the selected state of the old list is lost.
    if (checked.count(upper(e.name))) out += '\x01';
    out += e.name + '\0';
  }
  return out;
}

}  // namespace vp::helper
