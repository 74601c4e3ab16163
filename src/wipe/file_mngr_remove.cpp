// SPDX-License-Identifier: GPL-3.0-or-later
// The removal step: truncation, times, name scrambling and deletion of a
// file, and the removal rules of folders.
#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/fs_handle.h"
#include "platform/fs_journal.h"
#include "platform/fs_streams.h"
#include "platform/fs_trash.h"
#include "platform/kill_point.h"
#include "wipe/file_mngr.h"
#include "wipe/random.h"
#include "wipe/run_random.h"
#include "wipe/wipe_texts.h"
#include "wipe/scramble_journal.h"

namespace vp {

namespace {

constexpr int kRenameRounds = 25;
constexpr int kRedraws = 256;

std::string parent_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string sibling(const std::string& path, const std::string& name) { return parent_of(path) == "/" ? "/" + name : parent_of(path) + "/" + name; }

// One rename to a fresh random name of the same shape; a name that is taken
// is drawn again (a rename must never replace a sibling).
// A name made only of dots has no letter to replace and says nothing of the
// item: it keeps its name, and the removal goes on.
int rename_once(EraseRun& run, int dir, std::string& current) {
  if (current.find_first_not_of('.') == std::string::npos) return 0;
  int err = EEXIST;
  for (int i = 0; i < kRedraws && err == EEXIST; ++i) {
    std::string next = scrambled_name(current, rng_of(run));
    if (next == current) continue;
    err = fs::rename_no_replace(dir, current, next);
    if (err == 0) current = next;
  }
  if (err == 0) kill_point("scramble-rename");
  return err;
}

// The emptied folder's own blocks are written out before it goes: the file
// system cleared the removed entries there (ext4) only in memory, and the
// blocks it frees with the folder are never written again, so the disk
// would keep them as last written, names and all.
// On a journaled ext4 volume the flush reaches only the journal, and the
// blocks freed with the folder are dropped from it unwritten: the journal is
// written back first. Where that cannot be done, the folder is told.
void flush_folder_blocks(EraseRun& run, int dir, const std::string& name, const std::string& path,
                         const fs::VolumeInfo& volume) {
  fs::Fd self;
  if (fs::open_folder_at(dir, name, self) != 0) return;
  write_out_emptied(run, self.get(), {{self.get(), path}}, volume);
}

// Without scrambling, RECYCLE sends the overwritten item to the Recycle Bin
// instead of deleting it.
bool recycle_with_retry(EraseRun& run, int dir, const std::string& name, const std::string& path, bool folder) {
  for (;;) {
    int err = fs::move_to_trash(dir, name, path);
    if (err == 0) return true;
    if (!run.ask_retry(folder ? kErrorRemoveFolder : kErrorDeleteFile, path, err)) return false;
  }
}

bool delete_with_retry(EraseRun& run, int dir, const std::string& name, const std::string& path, bool folder) {
  if (!run.settings.scramble && run.settings.recycle) return recycle_with_retry(run, dir, name, path, folder);
  for (;;) {
    int err = folder ? fs::remove_folder_at(dir, name) : fs::remove_file_at(dir, name);
    if (err == 0) return true;
    if (!run.ask_retry(folder ? kErrorRemoveFolder : kErrorDeleteFile, path, err)) return false;
  }
}

// What stayed of an item whose removal failed after its data was destroyed,
// and where: the user must learn it even without a log.
void left_behind(EraseRun& run, const char* key, const std::string& where) {
  run.log_warning(wipe_text(key) + where + ": " + wipe_reason(run.failure_kind, run.failure_err));
}

}  // namespace

void write_out_emptied(EraseRun& run, int holder, const std::vector<std::pair<int, std::string>>& folders,
                       const fs::VolumeInfo& volume) {
  if (folders.empty()) return;
  for (const auto& [fd, path] : folders) fs::flush_to_device(fd);
  if (volume.fs_type != "ext4" && volume.fs_type != "ext3") return;
  // One write-back serves every folder flushed before it: it is what costs,
  // not the flushes.
  // ENODEV: no journal. A kernel without the call (EINVAL, ENOTTY) is older
  // than the entry clearing, and its folders are told anyway.
  const int err = fs::checkpoint_journal(holder);
  if (err != 0 && err != ENODEV && err != EINVAL && err != ENOTTY && err != EOPNOTSUPP && run.settings.scramble)
    for (const auto& [fd, path] : folders) run.name_residue_folders.insert(path);
}

std::string scrambled_name(const std::string& name, StandardGenerator& rng) {
  std::string out = name;
  for (char& c : out)
    if (c != '.') c = static_cast<char>('A' + rng.below(26));
  return out;
}

RemoveResult remove_item(EraseRun& run, int dir, const std::string& name, const std::string& path, int fd,
                         bool folder, const fs::VolumeInfo& volume, const std::string* recorded) {
  const bool fat = volume.kind == fs::FsKind::kFat;
  if ((volume.fs_type == "ext4" || volume.fs_type == "ext3" || volume.fs_type == "xfs") && !volume.mount_point.empty())
    run.journaled_volumes.emplace(volume.mount_point, parent_of(path));
  // Names stay in the folder's blocks where the file system writes a changed
  // folder to a new place (btrfs) or leaves removed entries in the free part
  // of its index blocks and records (NTFS); told once per folder.
  if (run.settings.scramble && (volume.kind == fs::FsKind::kNtfs || volume.fs_type == "btrfs" ||
                                fs::folder_keeps_old_names(dir, volume.fs_type)))
    run.name_residue_folders.insert(parent_of(path));
  if (folder) {
    if (!fat && !run.folders_written_out) flush_folder_blocks(run, dir, name, path, volume);
    if (!run.settings.scramble) return delete_with_retry(run, dir, name, path, true) ? RemoveResult::kRemoved : RemoveResult::kFailed;
    run.scrambled = true;
    if (fat) {
      // The directory-entry wipe removes it later; success is known only then.
      fs::ItemInfo self, holder;
      if (fs::info_at(dir, name, self) != 0 || self.kind != fs::ItemKind::kFolder || fs::info_of(dir, holder) != 0)
        return RemoveResult::kFailed;
      run.registered.push_back({path, true, self.device, self.inode});
      run.registered.push_back({parent_of(path), false, holder.device, holder.inode});
      return RemoveResult::kDeferred;
    }
    std::string current = name;
    ScrambleMark mark(run, dir, path, current, true);
    for (int i = 0; i < kRenameRounds; ++i) {
      if (int err = rename_once(run, dir, current)) {
        run.note_failure(kErrorRemoveFolder, err);
        left_behind(run, "WIPE_EMPTIEDNOTREMOVED", sibling(path, current));
        return RemoveResult::kFailed;
      }
    }
    if (delete_with_retry(run, dir, current, sibling(path, current), true)) return RemoveResult::kRemoved;
    left_behind(run, "WIPE_EMPTIEDNOTREMOVED", sibling(path, current));
    return RemoveResult::kFailed;
  }

  std::string current = name;
  // A record written for the item beforehand is the item's from here on:
  // dropped when the item keeps its own name, kept when it stays renamed.
  std::optional<ScrambleMark> adopted;
  if (recorded != nullptr) adopted.emplace(run, dir, current, *recorded);
  fs::ItemInfo mine;
  if (fd >= 0 && fs::info_of(fd, mine) == 0) {
    // The name must still lead to the file we wrote; else leave it be.
    fs::ItemInfo now;
    if (fs::info_at(dir, name, now) != 0 || now.inode != mine.inode || now.device != mine.device) {
      run.note_failure(kErrorDeleteFile, ESTALE);
      return RemoveResult::kFailed;
    }
  }
  if (!run.settings.scramble) return delete_with_retry(run, dir, name, path, false) ? RemoveResult::kRemoved : RemoveResult::kFailed;
  if (fat) {
    fs::ItemInfo holder;
    if (fs::info_of(dir, holder) == 0) run.registered.push_back({parent_of(path), false, holder.device, holder.inode});
    return delete_with_retry(run, dir, name, path, false) ? RemoveResult::kRemoved : RemoveResult::kFailed;
  }
  // Cut to zero on the descriptor we wrote through: a truncate by path
  // would hit whatever the name leads to by now.
  // No flush here: the data are already overwritten on the device, and a
  // flush per step would make small files many times slower to erase.
  for (;;) {
    int err = fs::cut_to(fd, 0);
    if (err == 0) break;
    if (!run.ask_retry(kErrorTruncateFile, path, err)) return RemoveResult::kFailed;
  }
  if (volume.kind == fs::FsKind::kNtfs) {
    // A fresh named stream takes the free part of the file record where a
    // small file's data could remain. Where it lives cannot be asked through
    // this file system, which counts as "out of the record": one byte.
    uint8_t b = static_cast<uint8_t>(rng_of(run).below(256));
    fs::put_stream(fd, "user.a", &b, 1);
  }
  fs::set_all_times(fd, random_past_time(run));
  std::optional<ScrambleMark> mark;
  if (recorded == nullptr) mark.emplace(run, dir, path, current, false);
  for (int i = 0; i < kRenameRounds; ++i) {
    int err = rename_once(run, dir, current);
    if (err != 0 && i == 0) {
      run.note_failure(kErrorDeleteFile, err);
      left_behind(run, "WIPE_CUTNOTREMOVED", path);
      return RemoveResult::kFailed;
    }
    if (err == 0 && i == 0) {
      fs::ItemInfo now;
      // The name must still lead to the file we wrote; else leave it be.
      if (fs::info_at(dir, current, now) != 0 || now.inode != mine.inode || now.device != mine.device) {
        run.note_failure(kErrorDeleteFile, ESTALE);
        return RemoveResult::kFailed;
      }
    }
  }
  if (delete_with_retry(run, dir, current, sibling(path, current), false)) {
    kill_point("scramble-removed");
    return RemoveResult::kRemoved;
  }
  left_behind(run, "WIPE_CUTNOTREMOVED", sibling(path, current));
  return RemoveResult::kFailed;
}

}  // namespace vp
