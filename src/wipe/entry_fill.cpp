// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/entry_fill.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <strings.h>

#include "common/texts.h"
#include "platform/fill_file.h"
#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "platform/volume.h"
#include "platform/paths.h"
#include "wipe/file_mngr.h"
#include "wipe/free_space_holder.h"
#include "wipe/random.h"
#include "wipe/run_random.h"
#include "wipe/temp_names.h"
#include "wipe/temp_records.h"
#include "wipe/walk.h"

namespace vp {

namespace {

// Up to 16 names are drawn for one file while creation reports EEXIST.
constexpr int kRedraws = 16;
// Progress is reported at file 1, 65, 129 and so on, because the test is made.size() % 64 == 1.
constexpr uint64_t kProgressEvery = 64;

// The lambda holds a pointer to the run's generator, so it is usable only while `run` lives.
RandomBelow draw_from(EraseRun& run) {
  StandardGenerator* g = &rng_of(run);
  return [g](uint32_t bound) { return g->below(bound); };
}

// Needs a dot just before the extension, and the compare ignores case: "a.1f0" ends with "1F0",
// while "a1F0" and "1F0" do not.
bool ends_with_ext(const std::string& name, const std::string& ext) {
  if (name.size() < ext.size() + 1) return false;
  return name[name.size() - ext.size() - 1] == '.' &&
         ::strcasecmp(name.c_str() + name.size() - ext.size(), ext.c_str()) == 0;
}

// Three hex digits no name in the folder already ends with.
std::string free_extension(EraseRun& run, const std::vector<fs::DirEntry>& entries) {
  // Up to 64 draws from below(4095), each printed as uppercase hex with at least three digits. If
  // every draw is taken, the empty result makes fill do nothing.
  for (int i = 0; i < 64; ++i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03X", rng_of(run).below(4095));
    bool taken = false;
    for (const auto& e : entries)
      if (ends_with_ext(e.name, buf)) taken = true;
    if (!taken) return buf;
  }
  return {};
}

// Without a sink nothing is shown. The fields are written before ReportProgress so that the report
// carries them.
void show(EraseRun& run, const std::string& stage, const std::string& object, double fraction) {
  PurgoMsg* sink = run.sink;
  if (sink == nullptr) return;
  sink->operation_code = kOpScramble;
  sink->stage_text = stage;
  sink->current_object = object;
  sink->item_fraction = fraction;
  sink->ReportProgress();
}

// counted("X", 5) gives "X (5)".
std::string counted(const std::string& text, uint64_t n) { return text + " (" + std::to_string(n) + ")"; }

// One step of a pre-order folder walk: the next entry of the innermost
// folder is looked at; a subfolder that opens and is not `skipped` goes on
// the stack (true), a folder whose listing is used up comes off it.
template <typename Skip>
bool descend(std::vector<WalkFrame>& stack, const Skip& skipped) {
  WalkFrame& f = stack.back();
  if (f.next >= f.entries.size()) {
    stack.pop_back();
    return false;
  }
  // The entry is copied because push_back below may reallocate the stack and invalidate `f`.
  const fs::DirEntry e = f.entries[f.next++];
  if (entry_kind(f, e) != fs::ItemKind::kFolder) return false;
  WalkFrame child;
  // A subfolder that fails to open or that `skipped` rejects is passed over unwalked.
  if (open_child_frame(f, e.name, child) != 0 || skipped(child)) return false;
  stack.push_back(std::move(child));
  return true;
}

}  // namespace

// The folder is listed before anything is made, so the extension avoids every existing name. The
// place is recorded before the first file, so leftovers can be found if the run ends midway.
EntryFillResult EntryFiller::fill(int dir, const std::string& path, uint64_t limit) {
  EntryFillResult r;
  std::vector<fs::DirEntry> entries;
  if (fs::list_folder(dir, entries) != 0) return r;
  const std::string ext = free_extension(run_, entries);
  if (ext.empty()) return r;
  if (records_) records_->record_place(TempPlace::directory, path, ext);
  std::vector<std::string> made;
  // Files are made until `limit`, a stop, or a creation error; each gets random past times.
  while (made.size() < limit) {
    if (run_.stopped()) {
      r.stopped = true;
      break;
    }
    // When a holder is given, its take_up runs before every file.
    if (holder_) holder_->take_up();
    int err = EEXIST;
    fs::Fd f;
    std::string name;
    for (int i = 0; i < kRedraws && err == EEXIST; ++i) {
      name = make_temp_name(ext, draw_from(run_));
      err = fs::create_fill_file(dir, name, f);
    }
    // The directory takes no more entries (or never took any: unwritable).
    if (err != 0) break;
    made.push_back(name);
    fs::set_all_times(f.get(), random_past_time(run_));
    ++total_;
    // on_progress is optional.
    if (made.size() % kProgressEvery == 1 && on_progress) on_progress(path, made.size());
  }
  // `entries` counts the files made, `left` those whose removal failed.
  r.entries = made.size();
  for (const auto& name : made)
    if (fs::remove_file_at(dir, name) != 0) ++r.left;
  // Anything else of this extension that carries an own name is ours too.
  entries.clear();
  if (fs::list_folder(dir, entries) == 0) {
    for (const auto& e : entries) {
      // A second listing removes regular files that carry an own name with this extension,
      // including any not in `made`.
      if (!is_own_temp_file(e.name, ext)) continue;
      fs::ItemInfo info;
      if (fs::info_at(dir, e.name, info) == 0 && info.kind == fs::ItemKind::kFile)
        fs::remove_file_at(dir, e.name);
    }
  }
  // The directory is flushed after the removals.
  fs::flush_to_device(dir);
  return r;
}

// The holder must take up the volume before any entry is made. Each failure asks the user with
// ENOSPC, and declining releases the holder and returns with nothing done.
DriveEntryResult wipe_drive_entries(EraseRun& run, const std::string& root, SpaceHolder& holder,
                                    TempRecords* records, uint64_t skip_device, uint64_t skip_inode) {
  DriveEntryResult out;
  for (;;) {
    out.volume_full = holder.take_up();
    if (out.volume_full) break;
    if (!run.ask_retry(kErrorOpenVolume, root, ENOSPC)) {
      holder.release();
      return out;
    }
  }
  // A skip_inode of 0 skips nothing; otherwise a folder is skipped when both its device and inode
  // match.
  auto skipped = [&](const WalkFrame& f) {
    fs::ItemInfo info;
    return skip_inode != 0 && fs::info_of(f.dir.get(), info) == 0 && info.device == skip_device &&
           info.inode == skip_inode;
  };
  // Count first: the progress base.
  const std::string identifying = silent_text("ERASE_IDENTIFYING");
  {
    // The counting walk uses the same skip rule as the filling walk, so folders_counted is the
    // base for folders_done. A folder counts when its frame is first seen (next == 0).
    std::vector<WalkFrame> stack;
    WalkFrame top;
    if (open_root_frame(root, top) == 0) stack.push_back(std::move(top));
    while (!stack.empty() && !run.stopped()) {
      WalkFrame& f = stack.back();
      if (f.next == 0) {
        ++out.folders_counted;
        if (out.folders_counted % 64 == 1) show(run, counted(identifying, out.folders_counted), f.path, 0);
      }
      descend(stack, skipped);
    }
  }
  EntryFiller filler(run, records, &holder);
  const std::string wiping = silent_text("ERASE_WIPINGDIRENTRY");
  // The share of counted folders already filled.
  auto fraction = [&] { return progress_fraction(static_cast<double>(out.folders_done), static_cast<double>(out.folders_counted)); };
  filler.on_progress = [&](const std::string& path, uint64_t) {
    show(run, counted(wiping, filler.total_entries()), path, fraction());
  };
  bool stopped = false;
  // Pre-order: a folder is filled when it is entered, before its subfolders.
  // Its listing is taken first, so the own entry files are never walked.
  auto enter = [&](WalkFrame& f) {
    EntryFillResult r = filler.fill(f.dir.get(), f.path);
    ++out.folders_done;
    show(run, counted(wiping, filler.total_entries()), f.path, fraction());
    if (r.stopped) stopped = true;
  };
  std::vector<WalkFrame> stack;
  WalkFrame top;
  // The root is filled first, as it is entered; an unopenable root leaves the stack empty and
  // fills nothing.
  if (open_root_frame(root, top) == 0) {
    stack.push_back(std::move(top));
    enter(stack.back());
  }
  while (!stack.empty() && !stopped) {
    if (run.stopped()) {
      stopped = true;
      break;
    }
    if (descend(stack, skipped)) enter(stack.back());
  }
  out.entries = filler.total_entries();
  out.stopped = stopped;
  // A walk counts as complete only when it was not stopped and the volume was full when it began.
  out.completed = !stopped && out.volume_full;
  holder.release();
  return out;
}

// Paths equal after their trailing separator is dropped are merged: the remove flags are ORed, and
// differing identities clear the inode.
std::vector<RegisteredFolder> order_registered(const std::vector<RegisteredFolder>& folders) {
  std::vector<RegisteredFolder> list;
  for (const auto& f : folders) {
    std::string p = paths::without_trailing_separator(f.path);
    bool merged = false;
    for (auto& g : list) {
      if (g.path == p) {
        g.remove = g.remove || f.remove;
        // One path met as two folders: neither is known to be there now.
        if (!g.is(f.device, f.inode)) g.inode = 0;
        merged = true;
      }
    }
    if (!merged) list.push_back({p, f.remove, f.device, f.inode});
  }
  // Above 1001 folders the list is returned merged but without the quadratic ordering pass.
  if (list.size() > 1001) return list;
  // "/a/b" is inside "/a", but "/ab" is not; for "/" the head is "/" itself.
  auto inside = [](const std::string& a, const std::string& b) {
    const std::string head = b == "/" ? "/" : b + "/";
    return a.size() > head.size() && a.compare(0, head.size(), head) == 0;
  };
  // A folder inside another comes first, so "/a/b" precedes "/a" and is handled before its parent
  // may be removed. Unrelated paths sort by byte order.
  auto comes_first = [&](const std::string& a, const std::string& b) {
    if (inside(a, b)) return true;
    if (inside(b, a)) return false;
    return a < b;
  };
  // Each position takes the first element of the rest that comes_first says goes before it.
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j)
      if (comes_first(list[j].path, list[i].path)) std::swap(list[i], list[j]);
  return list;
}

void RegisteredFolderWiper::wipe_entries(const std::vector<RegisteredFolder>& folders) {
  if (folders.empty()) return;
  const std::vector<RegisteredFolder> list = order_registered(folders);
  show(run_, silent_text("NTSYS_WIPINGDIRECTORYENTRIES"), "", 0);
  SpaceHolder holder(run_, records_);
  EntryFiller filler(run_, records_, &holder);
  const std::string names = silent_text("NTSYS_ERASINGFILEFOLDERNAMES");
  for (size_t i = 0; i < list.size(); ++i) {
    if (run_.stopped()) break;
    const RegisteredFolder& r = list[i];
    fs::Fd dir;
    if (fs::open_folder(r.path, dir) != 0) continue;  // gone already
    fs::ItemInfo info;
    if (fs::info_of(dir.get(), info) != 0 || !r.is(info.device, info.inode)) continue;  // another folder by now
    // The holder is moved only when it is unattached or on another device than this folder.
    if (!holder.attached() || holder.device() != info.device) {
      // Room is held in an own folder at the volume's top where this user
      // may write there, else beside the folder.
      const std::string top = fs::mount_point_of(dir.get());
      // If the volume's top cannot be found or used, the folder's parent is tried.
      if (top.empty() || !holder.use_new_folder_in(top)) holder.use_new_folder_in(paths::parent(r.path));
    }
    // Room is taken up only when the holder is on this folder's device.
    if (holder.attached() && holder.device() == info.device) holder.take_up();
    EntryFillResult fr = filler.fill(dir.get(), r.path);
    entries_ += fr.entries;
    // The folder is closed before it may be removed.
    dir.reset();
    // Before removal the name in the parent is checked again against the registered identity, so a
    // folder that replaced it is left alone.
    if (r.remove && !fr.stopped) {
      fs::Fd parent;
      std::string last;
      // Removal is the caller's to report; what fails here is tried again there.
      fs::ItemInfo now;
      if (fs::open_parent(r.path, parent, last) == 0 && fs::info_at(parent.get(), last, now) == 0 &&
          r.is(now.device, now.inode))
        fs::remove_folder_at(parent.get(), last);
    }
    // Folders that were gone or had changed are skipped before this, so they add nothing to done_.
    ++done_;
    show(run_, names, r.path, progress_fraction(static_cast<double>(done_), static_cast<double>(list.size())));
  }
  // The last stage shows at 1 before the holder gives its room back.
  show(run_, silent_text("NTSYS_REMOVINGTEMORARRYFILES"), "", 1);
  holder.release();
}

}  // namespace vp
