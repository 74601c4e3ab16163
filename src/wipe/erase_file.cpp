// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/erase_file.h"

#include <cerrno>
#include <chrono>

#include "common/texts.h"
#include "wipe/file_batch.h"
#include "wipe/file_mngr.h"
#include <memory>
#include "wipe/method.h"
#include "wipe/storage_notice.h"
#include "wipe/wipe_texts.h"

namespace vp {

namespace {

bool special_item(const std::string& name, const fs::ItemInfo& info) {
  bool read_only = !(info.mode & 0200);
  bool hidden = !name.empty() && name[0] == '.';
  return read_only || hidden;
}

void not_completed(EraseRun& run, const std::string& path, int32_t reason, bool schedulable) {
  run.log_not_completed();
  run.add_not_erased(path, reason, schedulable);
}

// True unless other names outside the job share the file's data.
bool all_names_inside(const EraseRun& run, const fs::ItemInfo& info) {
  if (info.kind != fs::ItemKind::kFile || info.links <= 1) return true;
  auto it = run.linked_names.find({info.device, info.inode});
  uint32_t inside = it == run.linked_names.end() ? 0 : it->second;
  return inside >= info.links;
}

void refuse_linked(EraseRun& run, const std::string& path) {
  // No system error says this: the reason goes as the report's detail.
  const std::string why = wipe_text("WIPE_OTHERNAMES");
  while (run.ask_retry(kErrorOpenFile, path, 0, kAnswersRetryAbort, why)) {
  }
  run.failure_note = why;
  not_completed(run, path, kReasonFailed, false);
}

}  // namespace

uint64_t file_weight(uint64_t size, fs::FsKind kind) {
  return size + (kind == fs::FsKind::kFat ? 10000 : 100000);
}

bool file_passes_filter(const EraseRun& run, bool no_filter, const std::string& path, int64_t modified) {
  if (no_filter) return true;
  const auto& s = run.settings;
  if (s.erase_older_then > 0) {
    using namespace std::chrono;
    int64_t now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    int64_t days = (now - modified) / 86400;
    if (days < s.erase_older_then) return false;
  }
  if (s.exclude.matches(path)) return false;
  return true;
}

void note_linked_name(EraseRun& run, const fs::ItemInfo& info, int dir, const std::string& name) {
  if (info.kind != fs::ItemKind::kFile || info.links <= 1) return;
  fs::ItemInfo folder;
  if (fs::info_of(dir, folder) != 0) return;  // a name not told apart is not counted
  if (!run.linked_names_seen.insert({folder.device, folder.inode, name}).second) return;
  ++run.linked_names[{info.device, info.inode}];
}

bool is_mount_point(int dir, const fs::ItemInfo& item) {
  fs::ItemInfo folder;
  if (item.mount_id == 0 || fs::info_of(dir, folder) != 0 || folder.mount_id == 0) return false;
  return folder.mount_id != item.mount_id;
}

void report_mount_point(EraseRun& run, const std::string& path, bool folder) {
  run.log_item(silent_text(folder ? "ERASE_LOGFOLDER" : "ERASE_LOGFILE") + path);
  run.log_warning(wipe_text("WIPE_MOUNTPOINT") + path);
  // Busy, as the system calls a mount point it cannot remove; never a
  // locked item for the next start either.
  run.note_failure(folder ? kErrorOpenFolder : kErrorOpenFile, EBUSY);
  not_completed(run, path, kReasonFailed, false);
}

FileOutcome erase_one_file(EraseRun& run, int dir, const std::string& name, const std::string& path, method& m,
                           bool no_filter, fs::FsKind fs_kind, const fs::ItemInfo* named, FileBatch* batch) {
  if (run.stopped()) return FileOutcome::kStopped;
  run.clear_failure();
  fs::ItemInfo info;
  int ierr = fs::info_at(dir, name, info);
  if (ierr == 0 && named != nullptr && (info.device != named->device || info.inode != named->inode)) {
    // A named file that is another item by now than the one identified.
    run.log_item(silent_text("ERASE_LOGFILE") + path);
    run.log_warning(wipe_text("WIPE_TARGETCHANGED") + path);
    run.note_failure(kErrorOpenFile, ESTALE);
    not_completed(run, path, kReasonFailed, false);
    return FileOutcome::kNotErased;
  }
  if (ierr == 0 && info.kind == fs::ItemKind::kLink) {
    // A link is erased as a link: what it points to was not named.
    run.log_item(silent_text("ERASE_LOGFILE") + path);
    for (;;) {
      int err = fs::remove_file_at(dir, name);
      if (err == 0) break;
      if (!run.ask_retry(kErrorDeleteFile, path, err)) {
        not_completed(run, path, kReasonFailed, false);
        return FileOutcome::kNotErased;
      }
    }
    run.log_item(silent_text("ERASE_LOGOK"));
    return FileOutcome::kErased;
  }
  if (ierr == 0 && (info.kind == fs::ItemKind::kSpecial || info.kind == fs::ItemKind::kFolder)) {
    // Device nodes, FIFOs and sockets hold no file data of their own:
    // writing one could hit a disk, opening a FIFO would hang.
    run.log_item(silent_text("ERASE_LOGFILE") + path);
    int why = info.kind == fs::ItemKind::kFolder ? EISDIR : ENODEV;
    run.log_error(wipe_error_line(kErrorOpenFile, path) + " - " + fs::error_message(why));
    run.note_failure(kErrorOpenFile, why);
    not_completed(run, path, kReasonFailed, false);
    return FileOutcome::kNotErased;
  }
  if (ierr == 0 && !file_passes_filter(run, no_filter, path, info.modified)) return FileOutcome::kFiltered;
  if (ierr == 0 && is_mount_point(dir, info)) {
    // A file mounted here belongs to another place: opening it through
    // this folder would write that place.
    report_mount_point(run, path, false);
    return FileOutcome::kNotErased;
  }

  run.log_item(silent_text("ERASE_LOGFILE") + path);
  if (ierr == 0) {
    int32_t answer = run.sink ? run.sink->ConfirmErase(path, false, special_item(name, info)) : 6;
    if (answer != 6) {
      // Only a person's answer is the user's decision.
      run.log_item(answer >= 0 ? silent_text("ERASE_LOGSKIP") : wipe_text("WIPE_NOONETOASK"));
      return FileOutcome::kDeclined;
    }
    if (!all_names_inside(run, info)) {
      refuse_linked(run, path);
      return FileOutcome::kNotErased;
    }
  } else {
    // Nothing was there at the first look, yet a file may have appeared
    // since. Look at it through a descriptor that changes nothing, apply
    // the hard-link rule to it and hold the open to that very file; when
    // this look finds nothing either, any file appearing later is refused.
    info = fs::ItemInfo{};
    fs::Fd look;
    if (fs::open_for_reading(dir, name, look) == 0 && fs::info_of(look.get(), info) == 0 &&
        !all_names_inside(run, info)) {
      refuse_linked(run, path);
      return FileOutcome::kNotErased;
    }
  }

  // A file of several names may wait in the group under another of them,
  // held open: that one is settled first, and this name finds the file as
  // it would one file after the other.
  if (batch != nullptr && info.links > 1) batch->flush();
  auto held = std::make_unique<fileMNGR>(run, dir, name, path);
  fileMNGR& f = *held;
  f.expected = &info;
  if (!f.open()) {
    // Only busy or protected items can be tried again after a restart; a
    // missing file or a refused access cannot.
    not_completed(run, path, kReasonMissing, f.locked);
    return FileOutcome::kNotErased;
  }
  f.expected = nullptr;
  note_storage_once(run, info.device, f.volume.mount_point.empty() ? path : f.volume.mount_point);
  f.defer_last_flush = batch != nullptr && FileBatch::takes(f, run);
  if (f.defer_last_flush && f.bytes_per_pass <= kBatchCachedBytes) f.write_through_cache();
  const bool go_on = f.overwrite(m);
  if (go_on && f.flush_pending()) {
    batch->hold(std::move(held), fs_kind);
    return FileOutcome::kPending;
  }
  if (go_on) f.remove();
  else f.close();
  return settle_file(run, f, path, fs_kind);
}

FileOutcome settle_file(EraseRun& run, fileMNGR& f, const std::string& path, fs::FsKind fs_kind) {
  run.done_weight += file_weight(f.data_streams.empty() ? 0 : f.data_streams.front().size, fs_kind);
  if (!f.erased) {
    not_completed(run, path, kReasonFailed, false);
    return FileOutcome::kNotErased;
  }
  run.erased_bytes += f.bytes_per_pass;
  ++run.erased_files;
  if (f.copies_may_remain) {
    // Erased as far as a file can be, but not in place: the item says so,
    // and the user learns once per volume what destroys the old copies.
    ++run.copies_may_remain;
    const std::string volume = f.volume.mount_point.empty() ? path : f.volume.mount_point;
    if (run.copies_warned.insert(volume).second) run.log_warning(wipe_text("WIPE_COPIESHELP") + volume);
    run.log_item(wipe_text(f.only_streams_moved ? "WIPE_ERASEDMOVED" : "WIPE_ERASEDCOPIES"));
    return FileOutcome::kErased;
  }
  run.log_item(silent_text("ERASE_LOGOK"));
  return FileOutcome::kErased;
}

}  // namespace vp
