// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/target_expand.h"

#include <cerrno>
#include <functional>

#include "common/texts.h"
#include "job/mask.h"
#include "wipe/erase_file.h"
#include "wipe/file_batch.h"
#include "wipe/file_mngr.h"
#include "wipe/method.h"
#include "wipe/trash.h"
#include "wipe/wipe_texts.h"

namespace vp {

namespace {

std::string arg(const eitem& e, size_t i) { return i < e.args.size() ? e.args[i] : std::string(); }

// Folders on the same volume pass their pending removals up: a folder can
// only go after everything inside it went.
void merge_into(WalkFrame& parent, const WalkFrame& child, bool child_ok) {
  parent.filtered = parent.filtered || child.filtered;
  parent.failed = parent.failed || !child_ok;
}

}  // namespace

int TargetExpander::resolve_target(const std::string& path, NamedItem& out) {
  const std::string key = trim_path(path);
  if (int e = resolve_named(path, out)) return e;
  if (identifying_) {
    Identified id;
    id.parent_device = out.parent_info.device;
    id.parent_inode = out.parent_info.inode;
    id.item = out.item_error == 0;
    id.device = out.info.device;
    id.inode = out.info.inode;
    identified_.emplace(key, id);
    return 0;
  }
  auto it = identified_.find(key);
  if (it == identified_.end()) return 0;  // not there at identification: this look is the first
  const Identified& id = it->second;
  if (out.parent_info.device != id.parent_device || out.parent_info.inode != id.parent_inode) return ESTALE;
  if (id.item && out.item_error == 0 && (out.info.device != id.device || out.info.inode != id.inode)) return ESTALE;
  return 0;
}

void TargetExpander::refuse_target(const std::string& path, const NamedItem& n, int err, bool folder,
                                   bool item_line) {
  if (item_line) run_.log_item(silent_text(folder ? "ERASE_LOGFOLDER" : "ERASE_LOGFILE") + path);
  if (err == EPERM)
    run_.log_warning(wipe_text("WIPE_FOREIGNLINK") + n.foreign_link);
  else
    run_.log_warning(wipe_text("WIPE_TARGETCHANGED") + path);
  run_.note_failure(folder ? kErrorOpenFolder : kErrorOpenFile, err);
  run_.log_not_completed();
  run_.add_not_erased(path, kReasonFailed, false);
}

int TargetExpander::open_target_folder(const std::string& folder, NamedItem& named, WalkFrame& out,
                                       int32_t missing_kind) {
  if (folder.empty() || folder[0] != '/') {
    // Never resolved against the current folder.
    run_.ask_retry(kErrorFindFolder, folder, EINVAL);
    return EINVAL;
  }
  for (;;) {
    // One resolution: the folder is opened from the descriptor of its
    // parent, as identification saw them, and the walk never goes back to
    // the path.
    int err = resolve_target(folder, named);
    if (err == 0) err = named.item_error;
    if (err == 0) err = open_named_frame(named, folder, out);
    if (err == 0) {
      fs::ItemInfo opened;
      if (fs::info_of(out.dir.get(), opened) == 0 && opened.device == named.info.device &&
          opened.inode == named.info.inode)
        return 0;
      err = ESTALE;  // swapped between the look and the open
    }
    if (refused(err, named)) return err;
    int32_t kind = err == ENOENT ? missing_kind : 1;
    if (!run_.ask_retry(kind, trim_path(folder), err)) return err;
  }
}

void TargetExpander::target_folder_failed(const std::string& folder, const NamedItem& named, int err,
                                          bool item_line) {
  if (refused(err, named)) {
    refuse_target(trim_path(folder), named, err, true, item_line);
    return;
  }
  if (err != ENOENT) {
    // There, but not to be opened: the report above gave the system's
    // reason; "cannot find" would send the user looking for a typo.
    if (!item_line) run_.log_not_completed();
    run_.add_not_erased(trim_path(folder), kReasonFailed, false);
    return;
  }
  if (!item_line) run_.log_error(silent_text("ERASE_CANNOTOPENFOLDER"));
  run_.add_not_erased(trim_path(folder), kReasonMissing, false);
}

// ---------------------------------------------------------------- erasing

bool TargetExpander::erase_single_file(const std::string& path, method& m) {
  NamedItem n;
  bool logged = false;
  for (;;) {
    // A relative path is never resolved against the current folder, on a
    // retry neither.
    int err = path.empty() || path[0] != '/' ? ENOENT : resolve_target(path, n);
    if (err == 0) break;
    if (refused(err, n)) {
      refuse_target(trim_path(path), n, err, false, !logged);
      return false;
    }
    if (!logged) run_.log_item(silent_text("ERASE_LOGFILE") + path);
    logged = true;
    if (!run_.ask_retry(kErrorOpenFile, path, err)) {
      run_.log_not_completed();
      run_.add_not_erased(path, kReasonMissing, false);
      return false;
    }
  }
  fs::FsKind kind = fs::volume_of(n.parent.get()).kind;
  const fs::ItemInfo* named = n.item_error == 0 ? &n.info : nullptr;
  return erase_one_file(run_, n.parent.get(), n.last, trim_path(path), m, no_filter_, kind, named) !=
         FileOutcome::kNotErased;
}

bool TargetExpander::erase_files_by_mask(const std::string& folder, const std::string& mask, bool subfolders,
                                         method& m) {
  NamedItem named;
  WalkFrame root;
  if (int err = open_target_folder(folder, named, root, 4)) {
    target_folder_failed(folder, named, err, true);
    return false;
  }
  bool ok = true;
  std::vector<WalkFrame> stack;
  FileBatch batch(run_);
  auto files_of = [&](WalkFrame& f) {
    for (const auto& e : f.entries) {
      if (run_.stopped()) break;
      fs::ItemKind k = entry_kind(f, e);
      if (k == fs::ItemKind::kFolder || !match_name_mask(mask, e.name)) continue;
      batch.erase(f.dir.get(), e.name, join_path(f.path, e.name), m, no_filter_, f.fs_kind, [&](FileOutcome o) {
        if (o == FileOutcome::kNotErased) ok = false;
      });
    }
    // The folder's files are settled while its descriptor is open.
    batch.flush();
  };
  files_of(root);
  stack.push_back(std::move(root));
  while (subfolders && !stack.empty() && !run_.stopped()) {
    WalkFrame& f = stack.back();
    if (f.next >= f.entries.size()) {
      stack.pop_back();
      continue;
    }
    const fs::DirEntry& e = f.entries[f.next++];
    if (entry_kind(f, e) != fs::ItemKind::kFolder) continue;
    WalkFrame child;
    int err = open_child_frame(f, e.name, child);
    if (err == EXDEV) {
      // Another volume mounted inside the target: never entered.
      report_mount_point(run_, join_path(f.path, e.name), true);
      ok = false;
      continue;
    }
    if (err == ELOOP || err == ENOTDIR || err == ENOENT) continue;
    if (err != 0) {
      run_.ask_retry(kErrorOpenFolder, join_path(f.path, e.name), err);
      run_.add_not_erased(join_path(f.path, e.name), kReasonFailed, false);
      ok = false;
      continue;
    }
    files_of(child);
    stack.push_back(std::move(child));
  }
  return ok;
}

bool TargetExpander::finish_folder(WalkFrame& done, int parent_dir, method& m) {
  if (run_.stopped()) return false;
  if (done.filtered) return true;  // something inside stays, so the folder stays
  run_.clear_failure();
  run_.log_item(silent_text("ERASE_LOGFOLDER") + done.path);
  run_.done_weight += 1000;
  if (done.failed) {
    // What stays inside keeps the folder.
    run_.note_failure(kErrorRemoveFolder, ENOTEMPTY);
    run_.log_not_completed();
    if (done.top) run_.add_not_erased(done.path, kReasonFailed, false);
    return false;
  }
  fs::ItemInfo info;
  if (fs::info_at(parent_dir, done.name, info) != 0 || info.kind != fs::ItemKind::kFolder) {
    run_.log_error(silent_text("ERASE_CANNOTOPENFOLDER"));
    run_.add_not_erased(done.path, kReasonMissing, false);
    return false;
  }
  // The tree was emptied through its descriptor; the name may lead to
  // another folder by now, which must not be renamed or removed.
  fs::ItemInfo walked;
  if (fs::info_of(done.dir.get(), walked) != 0 || walked.device != info.device || walked.inode != info.inode) {
    run_.log_warning(wipe_text("WIPE_TARGETCHANGED") + done.path);
    run_.note_failure(kErrorRemoveFolder, ESTALE);
    run_.log_not_completed();
    run_.add_not_erased(done.path, kReasonFailed, false);
    return false;
  }
  fs::VolumeInfo vol = fs::volume_of(done.dir.get());
  done.dir.reset();
  RemoveResult r;
  bool copies = false;
  if (run_.stream_lister().stream_aware()) {
    // The folder's own streams go first, with the default method.
    fileMNGR f(run_, parent_dir, done.name, done.path, true);
    method zero = method::make_default();
    if (!f.open()) {
      r = RemoveResult::kFailed;
    } else {
      f.overwrite_and_remove(zero);
      copies = f.copies_may_remain;
      r = f.erased ? RemoveResult::kRemoved : f.deferred ? RemoveResult::kDeferred : RemoveResult::kFailed;
    }
  } else {
    r = remove_item(run_, parent_dir, done.name, done.path, -1, true, vol);
  }
  (void)m;
  if (r == RemoveResult::kRemoved) {
    if (copies) ++run_.copies_may_remain;
    run_.log_item(copies ? wipe_text("WIPE_ERASEDMOVED") : silent_text("ERASE_LOGOK"));
    return true;
  }
  if (copies) ++run_.copies_may_remain;
  if (r == RemoveResult::kDeferred) return true;  // reported when the entry wipe removed it
  run_.log_not_completed();
  run_.add_not_erased(done.path, kReasonFailed, false);
  return false;
}

namespace {

// A folder whose listing failed holds items nobody has seen: emptying it
// would be a guess and removing it impossible, so the failure is asked
// about and, when it stays, the folder is left as failed with its reason.
void check_listing(EraseRun& run, WalkFrame& f) {
  while (f.list_error != 0 && run.ask_retry(kErrorOpenFolder, f.path, f.list_error))
    f.list_error = fs::list_folder(f.dir.get(), f.entries);
  if (f.list_error == 0) return;
  f.entries.clear();
  f.failed = true;
}

}  // namespace

bool TargetExpander::waits_for_siblings(const WalkFrame& done) const {
  // Only where a folder's blocks reach their own place through a journal
  // write-back, the cost that is shared by waiting.
  if (done.failed || done.filtered || !done.dir.valid()) return false;
  const std::string type = fs::volume_of(done.dir.get()).fs_type;
  return type == "ext4" || type == "ext3";
}

void TargetExpander::remove_emptied(WalkFrame& holder, method& m) {
  if (holder.emptied.empty()) return;
  std::vector<std::pair<int, std::string>> folders;
  for (const WalkFrame& w : holder.emptied) folders.push_back({w.dir.get(), w.path});
  write_out_emptied(run_, holder.dir.get(), folders, fs::volume_of(holder.dir.get()));
  run_.folders_written_out = true;
  for (WalkFrame& w : holder.emptied) {
    const bool ok = finish_folder(w, holder.dir.get(), m);
    merge_into(holder, w, ok);
  }
  run_.folders_written_out = false;
  holder.emptied.clear();
}

bool TargetExpander::erase_tree(WalkFrame root, int parent_dir, bool top, method& m) {
  // The parent descriptors of the frames: the caller's for the root, the
  // frame below for every other.
  root.top = top;
  std::vector<WalkFrame> stack;
  check_listing(run_, root);
  stack.push_back(std::move(root));
  bool root_ok = false;
  // Files wait in it for their group while their folder's frame is on the
  // stack: it is settled before the stack grows or shrinks (a frame that
  // moves or closes would take their folder with it), and it goes before
  // the stack does.
  FileBatch batch(run_);
  auto file_outcome = [](WalkFrame* frame) {
    return [frame](FileOutcome o) {
      if (o == FileOutcome::kNotErased) frame->failed = true;
      if (o == FileOutcome::kFiltered || o == FileOutcome::kDeclined) frame->filtered = true;
    };
  };
  while (!stack.empty()) {
    if (run_.stopped()) {
      batch.flush();
      return false;
    }
    WalkFrame& f = stack.back();
    if (f.next < f.entries.size()) {
      const fs::DirEntry e = f.entries[f.next++];
      std::string path = join_path(f.path, e.name);
      if (entry_kind(f, e) != fs::ItemKind::kFolder) {
        batch.erase(f.dir.get(), e.name, path, m, no_filter_, f.fs_kind, file_outcome(&f));
        continue;
      }
      batch.flush();
      {
        WalkFrame child;
        int err = open_child_frame(f, e.name, child);
        while (err != 0 && err != EXDEV && err != ELOOP && err != ENOTDIR && err != ENOENT &&
               run_.ask_retry(kErrorOpenFolder, path, err))
          err = open_child_frame(f, e.name, child);
        if (err == EXDEV) {
          // Another volume mounted here: never entered, and the folders
          // that hold it cannot go.
          report_mount_point(run_, path, true);
          f.failed = true;
          continue;
        }
        if (err == ELOOP || err == ENOTDIR) {
          // Swapped for a link or a file since the listing: handle it as such.
          FileOutcome o = erase_one_file(run_, f.dir.get(), e.name, path, m, no_filter_, f.fs_kind);
          if (o == FileOutcome::kNotErased) f.failed = true;
          if (o == FileOutcome::kFiltered || o == FileOutcome::kDeclined) f.filtered = true;
          continue;
        }
        if (err == ENOENT) continue;
        if (err != 0) {
          run_.log_item(silent_text("ERASE_LOGFOLDER") + path);
          run_.log_not_completed();
          f.failed = true;
          continue;
        }
        run_.log_item(silent_text("ERASE_LOGFOLDER") + path);
        check_listing(run_, child);
        stack.push_back(std::move(child));
        continue;
      }
    }
    batch.flush();
    WalkFrame done = std::move(stack.back());
    stack.pop_back();
    remove_emptied(done, m);
    if (!stack.empty() && waits_for_siblings(done)) {
      stack.back().emptied.push_back(std::move(done));
      // Every level of the walk may hold waiting folders, each with a
      // descriptor: past the bound, all of them go now.
      size_t waiting = 0;
      for (const WalkFrame& w : stack) waiting += w.emptied.size();
      if (waiting >= kEmptiedBatch)
        for (WalkFrame& w : stack) remove_emptied(w, m);
      continue;
    }
    int pdir = stack.empty() ? parent_dir : stack.back().dir.get();
    bool ok = finish_folder(done, pdir, m);
    if (stack.empty()) {
      root_ok = ok && !done.filtered;
    } else {
      merge_into(stack.back(), done, ok);
    }
  }
  return root_ok;
}

bool TargetExpander::erase_folder(const std::string& folder, method& m) {
  std::string path = trim_path(folder);
  run_.log_item(silent_text("ERASE_LOGFOLDER") + path);
  int32_t answer = run_.sink ? run_.sink->ConfirmErase(path, true, false) : 6;
  if (answer != 6) {
    if (answer >= 0) {
      run_.log_item(silent_text("ERASE_LOGFOLDER") + path);
      run_.log_item(silent_text("ERASE_LOGSKIP"));
    } else {
      run_.log_item(wipe_text("WIPE_NOONETOASK"));
    }
    run_.log_item(silent_text("ERASE_NOTCOMPLETED"));
    return false;
  }
  NamedItem named;
  WalkFrame root;
  if (int err = open_target_folder(path, named, root, 4)) {
    target_folder_failed(path, named, err, false);
    return false;
  }
  return erase_tree(std::move(root), named.parent.get(), true, m);
}

bool TargetExpander::erase_folder_contents(const std::string& folder, method& m) {
  NamedItem named;
  WalkFrame root;
  if (int err = open_target_folder(folder, named, root, 4)) {
    target_folder_failed(folder, named, err, true);
    return false;
  }
  bool ok = true;
  FileBatch batch(run_);
  for (const auto& e : root.entries) {
    if (run_.stopped()) {
      batch.flush();
      return false;
    }
    std::string path = join_path(root.path, e.name);
    if (entry_kind(root, e) == fs::ItemKind::kFolder) {
      batch.flush();
      WalkFrame child;
      int err = open_child_frame(root, e.name, child);
      if (err == EXDEV) {
        report_mount_point(run_, path, true);
        ok = false;
        continue;
      }
      if (err == ENOENT) continue;
      if (err == 0) {
        run_.log_item(silent_text("ERASE_LOGFOLDER") + path);
        int32_t answer = run_.sink ? run_.sink->ConfirmErase(path, true, false) : 6;
        if (answer != 6) {
          run_.log_item(answer >= 0 ? silent_text("ERASE_LOGSKIP") : wipe_text("WIPE_NOONETOASK"));
          run_.log_item(silent_text("ERASE_NOTCOMPLETED"));
          continue;
        }
        if (!erase_tree(std::move(child), root.dir.get(), true, m)) ok = false;
        continue;
      }
      if (err != ELOOP && err != ENOTDIR) {
        run_.ask_retry(kErrorOpenFolder, path, err);
        run_.add_not_erased(path, kReasonFailed, false);
        ok = false;
        continue;
      }
    }
    batch.erase(root.dir.get(), e.name, path, m, no_filter_, root.fs_kind, [&](FileOutcome o) {
      if (o == FileOutcome::kNotErased) ok = false;
    });
  }
  batch.flush();
  return ok;
}

bool TargetExpander::empty_recycle_bins(method& m) {
  std::vector<std::string> bins = trash_folders ? trash_folders() : recycle_bin_folders();
  bool ok = true;
  // A bin gone since it was found, or without one of its parts, is empty;
  // one that is there but cannot be opened keeps its items, and says so.
  auto opened = [&](const std::string& path, const std::function<int()>& open) {
    int err = open();
    while (err != 0 && err != ENOENT && run_.ask_retry(kErrorOpenFolder, path, err)) err = open();
    if (err == 0 || err == ENOENT) return err == 0;
    run_.log_item(silent_text("ERASE_LOGFOLDER") + path);
    run_.log_not_completed();
    run_.add_not_erased(path, kReasonFailed, false);
    ok = false;
    return false;
  };
  for (const auto& bin : bins) {
    if (run_.stopped()) return false;
    // The bin is opened once, never through a link it was swapped for since
    // it was found; its parts are taken from that descriptor.
    WalkFrame top;
    if (!opened(bin, [&] { return open_root_frame(bin, top); })) continue;
    for (const char* part : {"files", "info"}) {
      WalkFrame f;
      if (!opened(join_path(top.path, part), [&] { return open_child_frame(top, part, f); })) continue;
      check_listing(run_, f);
      if (f.failed) {
        run_.log_item(silent_text("ERASE_LOGFOLDER") + f.path);
        run_.log_not_completed();
        run_.add_not_erased(f.path, kReasonFailed, false);
        ok = false;
        continue;
      }
      for (const auto& e : f.entries) {
        if (run_.stopped()) return false;
        std::string path = join_path(f.path, e.name);
        WalkFrame child;
        if (entry_kind(f, e) == fs::ItemKind::kFolder) {
          int err = open_child_frame(f, e.name, child);
          while (err != 0 && err != EXDEV && err != ELOOP && err != ENOTDIR && err != ENOENT &&
                 run_.ask_retry(kErrorOpenFolder, path, err))
            err = open_child_frame(f, e.name, child);
          if (err == ENOENT) continue;
          if (err == 0) {
            run_.log_item(silent_text("ERASE_LOGFOLDER") + path);
            if (!erase_tree(std::move(child), f.dir.get(), true, m)) ok = false;
            continue;
          }
          if (err == EXDEV) {
            // Another volume mounted in the bin: never entered.
            report_mount_point(run_, path, true);
            ok = false;
            continue;
          }
          if (err != ELOOP && err != ENOTDIR) {
            // A folder that cannot be entered is no file: its own reason,
            // not "is a directory".
            run_.log_item(silent_text("ERASE_LOGFOLDER") + path);
            run_.log_not_completed();
            run_.add_not_erased(path, kReasonFailed, false);
            ok = false;
            continue;
          }
        }
        if (erase_one_file(run_, f.dir.get(), e.name, path, m, true, f.fs_kind) == FileOutcome::kNotErased) ok = false;
      }
    }
  }
  return ok;
}

void TargetExpander::erase_entry(const eitem& e) {
  method& m = method_for_(e.method);
  switch (e.type) {
    case kTargetSingleFile: erase_single_file(arg(e, 0), m); break;
    case kTargetFiles: erase_files_by_mask(arg(e, 1), arg(e, 0), false, m); break;
    case kTargetSubFiles: erase_files_by_mask(arg(e, 1), arg(e, 0), true, m); break;
    case kTargetFolder: erase_folder(arg(e, 0), m); break;
    case kTargetFilesAndFolders: erase_folder_contents(arg(e, 0), m); break;
    case kTargetEmptyRecycleBin:
      wipe_registered(true);
      empty_recycle_bins(m);
      break;
    case kTargetFreeSpace:
      wipe_registered(false);
      if (other_targets) other_targets(e, m);
      break;
    case kTargetFreeSpaceFull:
      wipe_registered(true);
      if (other_targets) other_targets(e, m);
      break;
    case kTargetRegKey:
    case kTargetRegValue:
      run_.done_weight += 100;
      [[fallthrough]];
    default:
      if (other_targets) other_targets(e, m);
      break;
  }
}

void TargetExpander::erase(const eitemlist& list) {
  run_.not_erased.clear();
  run_.registered.clear();
  run_.erased_files = run_.erased_bytes = run_.done_weight = run_.copies_may_remain = 0;
  run_.copies_warned.clear();
  run_.journaled_volumes.clear();
  run_.name_residue_folders.clear();
  run_.storage_checked.clear();
  run_.scrambled = false;
  for (const auto& e : list) {
    if (run_.stopped()) break;
    no_filter_ = e.forced != 0;
    erase_entry(e);
  }
  no_filter_ = false;
  finish();
}

void TargetExpander::finish() { wipe_registered(true); }

void TargetExpander::wipe_registered(bool settle) {
  if (!run_.stopped() && run_.entry_wiper != nullptr && !run_.registered.empty())
    run_.entry_wiper->wipe_entries(run_.registered);
  if (!settle) return;
  std::vector<RegisteredFolder> pending;
  for (const auto& r : run_.registered)
    if (r.remove) pending.push_back(r);
  for (const auto& r : pending) {
    fs::Fd parent;
    std::string last;
    fs::ItemInfo info;
    // A folder whose parent went too (inner folders are registered first) is gone.
    const int perr = fs::open_parent(r.path, parent, last);
    bool gone = perr == ENOENT || (perr == 0 && fs::info_at(parent.get(), last, info) == ENOENT);
    // A name that leads to another folder by now is not ours to remove.
    const bool ours = !gone && perr == 0 && r.is(info.device, info.inode);
    run_.clear_failure();
    if (ours && !run_.stopped()) {
      // Deferred removals on FAT: inner folders were registered first.
      int err = fs::remove_folder_at(parent.get(), last);
      while (err != 0 && err != ENOENT && run_.ask_retry(kErrorRemoveFolder, r.path, err)) err = fs::remove_folder_at(parent.get(), last);
      gone = err == 0 || err == ENOENT;
    }
    run_.log_item(silent_text("ERASE_LOGFOLDER") + r.path);
    if (gone) {
      run_.log_item(silent_text("ERASE_LOGOK"));
    } else {
      if (!ours) run_.note_failure(kErrorRemoveFolder, perr != 0 ? perr : ESTALE);
      run_.log_not_completed();
      run_.add_not_erased(r.path, kReasonFailed, false);
    }
  }
  run_.registered.clear();
}

}  // namespace vp
