// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recycle Bins for definition scripts: the freedesktop.org Trash folders
// (the native bin here) and the Windows bins of mounted FAT and NTFS
// volumes ("RECYCLED", "RECYCLER" with its INFO2 index, "$Recycle.Bin" with
// $I/$R pairs). The functions only find what to erase and keep an INFO2
// index valid; the erasing is the script's, through the wipe engine.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vp::helper {

// A failure that the library call reports as a whole (the result is empty).
class RecycleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class BinKind { kTrash, kInfo2, kRecycleBin };

struct BinFolder {
  std::string path;
  BinKind kind = BinKind::kTrash;
  bool ntfs = false;  // the Windows bin of an NTFS volume: one subfolder per user
};

// Where to look: the Trash folders and the roots of the mounted FAT and
// NTFS volumes (with whether each is NTFS). Tests give their own.
struct BinSources {
  std::vector<std::string> trash_folders;
  std::vector<std::pair<std::string, bool>> windows_roots;
  static BinSources of_system();
};

// Bin folders that hold at least one item.
std::vector<BinFolder> nonempty_bins(const BinSources& sources);

// GETRECYCLEDIRS: sorted (case ignored), no duplicates, each + zero byte.
std::string recycle_dirs(const BinSources& sources);
// GET_RECYCLE_FOLDERS: NTFS bins expanded into their per-user folders,
// separated by zero bytes without a final one, each holding a blank or a
// double quote in double quotes (inner ones doubled).
std::string recycle_folders_for_wiping(const BinSources& sources);

// RECYCLE_REMOVE_OLDER_THEN: kind ("1" file, "2" folder, "" gone) + path
// pairs of the entries deleted more than `days` whole days before `now`
// (local wall-clock seconds). An INFO2 bin lists its index backup first and
// keeps its index valid; a Trash bin lists each item and then its
// .trashinfo; a $Recycle.Bin folder each $R item and then its $I file.
// Throws RecycleError where the script's call fails as a whole.
std::string remove_older_than(const std::string& folder, const std::string& days, int64_t now);

// EMPTY_RECYCLE: kind + path pairs of every item of the bins (only those on
// the volume of `root` when it is given).
std::string empty_recycle_items(const BinSources& sources, const std::string& root);

// Deletion time of a .trashinfo text ("DeletionDate=YYYY-MM-DDThh:mm:ss",
// local time), as local wall-clock seconds.
std::optional<int64_t> trashinfo_deletion(std::string_view text);

// Deletion FILETIME of a $I file (versions 1 and 2).
std::optional<uint64_t> dollar_i_deletion(std::string_view data);

}  // namespace vp::helper
