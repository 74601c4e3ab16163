// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/free_space.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "common/texts.h"
#include "platform/fill_file.h"
#include "platform/kill_point.h"
#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "platform/paths.h"
#include "platform/volume.h"
#include "platform/volume_reach.h"
#include "platform/direct_io.h"
#include "wipe/block_pump.h"
#include "wipe/entry_fill.h"
#include "wipe/file_mngr.h"
#include "wipe/free_space_holder.h"
#include "wipe/method.h"
#include "wipe/pass_data.h"
#include "wipe/random.h"
#include "wipe/read_back.h"
#include "wipe/record_wipe.h"
#include "wipe/storage_notice.h"
#include "wipe/temp_names.h"
#include "wipe/temp_records.h"
#include "wipe/wipe_texts.h"

namespace vp {

bool FillWatch::keep_going(uint64_t written, uint64_t free_now) {
  if (!started_) {
    started_ = true;
    mark_written_ = written;
    mark_free_ = free_now;
    return true;
  }
  if (written - mark_written_ < window_) return true;
  if (free_now >= mark_free_) return false;
  mark_written_ = written;
  mark_free_ = free_now;
  return true;
}

namespace {

constexpr int kRedraws = 64;
constexpr uint64_t kMinWrite = 512;
constexpr uint64_t kNearlyFull = 64 * 1024;
// Flushes after which a full volume is asked again for room handed back late.
constexpr int kTopUpRounds = 8;

bool no_room(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

class FreeSpaceWipe {
 public:
  FreeSpaceWipe(EraseRun& run, method& m, const FreeSpaceOptions& opt) : run_(run), m_(m), opt_(opt) {}
  FreeSpaceResult run(const std::string& path);

 private:
  bool open_volume(const std::string& path);
  bool make_fill_folder();
  PassOutcome fill_pass();
  PassOutcome verify_pass();
  bool delete_fills();
  void remove_fill_folder();
  void follow_up();
  void measure_reach();
  void show(const std::string& object, double fraction);
  std::string fill_path(const std::string& name) const { return paths::join(result_.fill_folder, name); }
  RandomBelow draw() {
    StandardGenerator* g = run_.rng ? run_.rng : &standard_generator();
    return [g](uint32_t bound) { return g->below(bound); };
  }

  struct Fill {
    std::string name;
    uint64_t size = 0;
  };

  EraseRun& run_;
  method& m_;
  FreeSpaceOptions opt_;
  FreeSpaceResult result_;
  fs::Fd named_;
  std::string named_path_;  // the folder named (or holding the file named)
  fs::Fd fill_dir_;
  fs::Fd fill_parent_;
  std::string fill_name_;
  fs::VolumeInfo volume_;
  BlockPlan plan_;
  std::vector<Fill> fills_;
  bool full_ = false;
  bool failed_ = false;
  bool nothing_to_fill_ = false;
  uint64_t pass_written_ = 0;
  std::string stage_;
};

void FreeSpaceWipe::show(const std::string& object, double fraction) {
  PurgoMsg* sink = run_.sink;
  if (sink == nullptr) return;
  sink->operation_code = kOpFreeSpace;
  sink->stage_text = stage_;
  sink->current_object = object;
  sink->item_fraction = opt_.full ? fraction / 2 : fraction;
  sink->byte_count = result_.bytes_written;
  sink->overall_fraction = progress_fraction(static_cast<double>(run_.done_weight), static_cast<double>(run_.total_weight));
  sink->ReportProgress();
}

bool FreeSpaceWipe::open_volume(const std::string& path) {
  for (;;) {
    named_path_ = paths::without_trailing_separator(path);
    int err = paths::is_absolute(path) ? fs::open_folder(named_path_, named_) : EINVAL;
    if (err == ENOTDIR) {
      // A file on the volume names it as well as a folder does.
      std::string last;
      err = fs::open_parent(path, named_, last);
      named_path_ = paths::parent(named_path_);
    }
    fs::VolumeSpace space;
    if (err == 0) err = fs::volume_space(named_.get(), space);
    if (err == 0) {
      volume_ = fs::current_volume(named_.get());
      result_.volume = volume_.mount_point.empty() ? named_path_ : volume_.mount_point;
      fs::ItemInfo self;
      if (fs::info_of(named_.get(), self) == 0) note_storage_once(run_, self.device, result_.volume);
      return true;
    }
    named_.reset();
    if (!run_.ask_retry(kErrorOpenVolume, path, err)) return false;
  }
}

bool FreeSpaceWipe::make_fill_folder() {
  // An own folder under the named path on every file system: mount roots are
  // seldom writable by users, and a clean-up may remove only what is ours.
  for (;;) {
    int err = EEXIST;
    std::string name;
    for (int i = 0; i < kRedraws && err == EEXIST; ++i) {
      name = make_fill_folder_name(draw());
      // Recorded before it exists: a process killed at any later moment
      // leaves a folder the next start knows of.
      if (opt_.records) opt_.records->record_place(TempPlace::wipe_free, paths::join(named_path_, name), "wip");
      err = fs::create_fill_folder(named_.get(), name);
    }
    if (err == 0) kill_point("fill-folder");
    if (no_room(err)) {
      // A volume too full for one more folder may simply have nothing free
      // to wipe: that is done, not failed.
      fs::VolumeSpace space;
      if (fs::volume_space(named_.get(), space) == 0 && fs::fillable_bytes(space, fs::may_use_reserve()) == 0) {
        nothing_to_fill_ = true;
        result_.reserve_unwritten = fs::reserve_out_of_reach(space, fs::may_use_reserve());
        return false;
      }
    }
    const bool made = err == 0;
    if (err == 0) err = fs::open_folder_at(named_.get(), name, fill_dir_);
    if (err == 0) {
      fill_name_ = name;
      result_.fill_folder = paths::join(named_path_, name);
      return true;
    }
    // Made but not opened: the empty folder is ours and goes again, else
    // a retry or the end of the run would leave it on the user's volume.
    if (made) fs::remove_folder_at(named_.get(), name);
    if (!run_.ask_retry(kErrorCreateFolder, paths::join(named_path_, name), err, kAnswersRetryIgnore)) return false;
  }
}

PassOutcome FreeSpaceWipe::fill_pass() {
  if (!delete_fills()) return PassOutcome::failed;
  // Blocks freed a moment ago (the files just deleted, the user's own
  // deletions) must be free on the medium, or the fill cannot reach them.
  fs::sync_volume(fill_dir_.get());
  full_ = false;
  pass_written_ = 0;
  const bool use_reserve = fs::may_use_reserve();
  fs::VolumeSpace space;
  fs::volume_space(fill_dir_.get(), space);
  const uint64_t room_at_start = std::max<uint64_t>(fs::fillable_bytes(space, use_reserve), 1);
  // One pump for the pass: while the I/O thread writes a unit of blocks,
  // the next is generated; fill files go past the page cache where the file
  // system takes it.
  BlockPump pump(m_, plan_);
  struct Tally {
    const BlockPump& pump;
    uint64_t& into;
    ~Tally() { into += pump.direct_bytes(); }
  } tally{pump, run_.direct_bytes};
  pump.begin_stream();
  const uint64_t block = pump.unit();
  FillWatch watch;
  for (int round = 1;; ++round) {
    for (;;) {
      if (run_.stopped()) return PassOutcome::aborted;
      if (fs::volume_space(fill_dir_.get(), space) == 0 && fs::fillable_bytes(space, use_reserve) == 0) {
        full_ = true;
        break;
      }
      if (opt_.records) opt_.records->record_place(TempPlace::wipe_free, result_.fill_folder, "wip");
      fs::Fd f;
      std::string name;
      int err = EEXIST;
      for (int i = 0; i < kRedraws && err == EEXIST; ++i) {
        name = make_temp_name("wip", draw());
        err = fs::create_fill_file(fill_dir_.get(), name, f);
      }
      if (no_room(err)) {  // not even a directory entry is left
        full_ = true;
        break;
      }
      if (err != 0) {
        if (run_.ask_retry(kErrorCreateFile, fill_path(name), err)) continue;
        failed_ = true;
        break;
      }
      fills_.push_back({name, 0});
      ++result_.fill_files;
      kill_point("fill-file");
      fs::no_compression(f.get());
      fs::Fd direct;
      if (fs::reopen_direct_write(f.get(), direct) != 0) direct.reset();
      const PumpTarget target{f.get(), direct.get()};
      Fill& fill = fills_.back();
      uint64_t n = block;
      uint64_t next_mark = uint64_t{8} << 20;
      int write_err = 0;
      std::string write_detail;
      while (fill.size < opt_.fill_file_limit) {
        if (run_.stopped()) return PassOutcome::aborted;
        // Every write stays in step with whole blocks, so that a fixed pattern
        // restarts where a read-back of whole blocks expects it to.
        const uint64_t in_block = fill.size % block;
        const uint64_t len = std::min({n, block - in_block, opt_.fill_file_limit - fill.size});
        size_t written = 0;
        int e = pump.write_unit(target, fill.size, static_cast<size_t>(in_block), static_cast<size_t>(len), written);
        fill.size += written;
        pass_written_ += written;
        result_.bytes_written += written;
        // Some file systems (FUSE FAT) answer a full volume with another error.
        if (e != 0 && !no_room(e) && fs::volume_space(fill_dir_.get(), space) == 0 &&
            fs::fillable_bytes(space, use_reserve) < kNearlyFull)
          e = ENOSPC;
        if (e != 0 && !no_room(e)) {
          write_err = e;
          write_detail = write_error_detail(m_, fill.size);
          break;
        }
        if (e != 0 || written < len) {
          if (n <= kMinWrite) {
            full_ = true;
            break;
          }
          n = std::max<uint64_t>(n / 2 / kMinWrite * kMinWrite, kMinWrite);
          continue;
        }
        if (fill.size >= next_mark) {
          next_mark = fill.size + (uint64_t{8} << 20);
          kill_point("fill-block");
          show(fill_path(name), progress_fraction(static_cast<double>(pass_written_), static_cast<double>(room_at_start)));
          fs::volume_space(fill_dir_.get(), space);
          if (!watch.keep_going(pass_written_, space.free)) {
            // Written data that takes no room (compression, lagging counters):
            // the volume would never fill.
            result_.fill_stalled = true;
            full_ = false;
            failed_ = true;
            break;
          }
        }
      }
      // A pass the page cache still holds is not a pass.
      direct.reset();
      int sync_err = fs::flush_data(f.get());
      if (sync_err != 0 && write_err == 0) {
        if (no_room(sync_err)) full_ = true;
        else {
          write_err = sync_err;
          write_detail = flush_error_detail(m_);
        }
      }
      f.reset();
      if (result_.fill_stalled) break;
      if (write_err != 0) {
        if (run_.ask_retry(kErrorWriteFile, fill_path(name), write_err, kAnswersRetryAbort, write_detail)) continue;
        failed_ = true;
        break;
      }
      if (full_) break;
    }
    if (failed_ || !full_) break;
    // Full by the count seen while writing. Room a file system hands back
    // only later turns up after a flush: xfs frees deleted files in the
    // background and gives back what it set aside for a file's records or
    // beyond its end once the data is placed, btrfs frees at the commit.
    // Such room still holds deleted data: fill it too.
    fs::sync_volume(fill_dir_.get());
    if (fs::volume_space(fill_dir_.get(), space) != 0) break;
    const uint64_t left = fs::fillable_bytes(space, use_reserve);
    if (left == 0) break;
    if (round >= kTopUpRounds) {
      // The volume keeps offering room that writes cannot take.
      result_.fill_unwritten = left;
      break;
    }
    full_ = false;
  }
  if (failed_) return PassOutcome::failed;
  fs::volume_space(fill_dir_.get(), space);
  result_.reserve_unwritten = fs::reserve_out_of_reach(space, use_reserve);
  measure_reach();
  ++result_.passes;
  show(result_.fill_folder, 1);
  return PassOutcome::done;
}

void FreeSpaceWipe::measure_reach() {
  // Asked while the fill files still take all they could: what the file
  // system lists as free now is what no file of ours could reach (xfs keeps
  // a share of every allocation group for its own trees).
  std::vector<fs::DeviceRange> free;
  uint64_t unreached = 0;
  if (fs::free_ranges(fill_dir_.get(), free) == 0) {
    for (const fs::DeviceRange& r : free) unreached += r.length;
    // The reserve left to the file system by the user's choice is named on its own.
    unreached = unreached > result_.reserve_unwritten ? unreached - result_.reserve_unwritten : 0;
    result_.unreached = std::move(free);
  } else {
    unreached = result_.fill_unwritten;
    result_.unreached.clear();
  }
  result_.out_of_reach = unreached + fs::btrfs_room_outside_data(fill_dir_.get());
}

PassOutcome FreeSpaceWipe::verify_pass() {
  PassBuffer expected(pass_buffer_capacity(plan_.cluster));
  PassBuffer back(pass_buffer_capacity(plan_.cluster));
  // Cut exactly as the fill wrote: whole blocks, then the exact rest.
  const BlockPlan plan = make_block_plan(run_.settings.buffer_size, plan_.cluster, true);
  for (const Fill& fill : fills_) {
    if (run_.stopped()) return PassOutcome::aborted;
    const std::string path = fill_path(fill.name);
    fs::Fd f;
    for (;;) {
      int err = fs::open_for_reading(fill_dir_.get(), fill.name, f);
      if (err == 0) break;
      if (!run_.ask_retry(kErrorOpenFile, path, err)) return PassOutcome::failed;
    }
    fs::Fd direct;
    if (fs::reopen_uncached(f.get(), direct) != 0) direct.reset();
    ReadBack reader(f.get(), direct.get(), fill.size);
    VerifyIo io;
    io.stopped = [&] { return run_.stopped(); };
    io.read = [&](uint64_t off, uint8_t* out, size_t n) -> size_t { return reader.read(off, out, n); };
    io.retry = [&](VerifyFault fault, uint64_t) {
      if (fault == VerifyFault::read_failed) return run_.ask_retry(kErrorReadVolume, result_.volume, EIO);
      return run_.ask_retry(kErrorVerify, path, 0);
    };
    PassOutcome r = verify_stream(m_, plan, fill.size, expected, back, io);
    if (r != PassOutcome::done) return r;
  }
  return PassOutcome::done;
}

bool FreeSpaceWipe::delete_fills() {
  bool ok = true;
  for (const Fill& fill : fills_) {
    // A fill file left behind holds the volume's free space: one failed
    // removal is tried again before anyone is asked.
    int err = fs::remove_file_at(fill_dir_.get(), fill.name);
    if (err != 0 && err != ENOENT) err = fs::remove_file_at(fill_dir_.get(), fill.name);
    for (;;) {
      if (err == 0 || err == ENOENT) break;
      if (!run_.ask_retry(kErrorDeleteFile, fill_path(fill.name), err, kAnswersRetryIgnore)) {
        ++result_.left_behind;
        run_.log_error(fill_path(fill.name) + " - " + fs::error_message(err));
        ok = false;
        break;
      }
      err = fs::remove_file_at(fill_dir_.get(), fill.name);
    }
  }
  fills_.clear();
  return ok;
}

void FreeSpaceWipe::remove_fill_folder() {
  if (!fill_dir_.valid()) return;
  fill_dir_.reset();
  int err = fs::remove_folder_at(named_.get(), fill_name_);
  if (err != 0 && err != ENOENT) err = fs::remove_folder_at(named_.get(), fill_name_);
  for (;;) {
    if (err == 0 || err == ENOENT) return;
    if (!run_.ask_retry(kErrorRemoveFolder, result_.fill_folder, err, kAnswersRetryIgnore)) {
      ++result_.left_behind;
      run_.log_error(result_.fill_folder + " - " + fs::error_message(err));
      return;
    }
    err = fs::remove_folder_at(named_.get(), fill_name_);
  }
}

void FreeSpaceWipe::follow_up() {
  SpaceHolder holder(run_, opt_.records);
  holder.use_folder(fill_dir_.get(), result_.fill_folder);
  if (volume_.kind == fs::FsKind::kNtfs) {
    RecordWipeResult r = wipe_file_records(run_, named_path_, holder, opt_.records);
    result_.records_allocated = r.allocated;
    if (!r.completed) failed_ = true;
    return;
  }
  fs::ItemInfo own;
  fs::info_of(fill_dir_.get(), own);
  const std::string root = volume_.mount_point.empty() ? named_path_ : volume_.mount_point;
  DriveEntryResult r = wipe_drive_entries(run_, root, holder, opt_.records, own.device, own.inode);
  result_.entries_filled = r.entries;
  result_.folders_done = r.folders_done;
  if (!r.completed) failed_ = true;
}

FreeSpaceResult FreeSpaceWipe::run(const std::string& path) {
  if (!open_volume(path)) {
    run_.log_item(silent_text("ERASE_LOGFREESPACE") + path);
    run_.log_item(silent_text("ERASE_NOTCOMPLETED"));
    result_.status = FreeSpaceStatus::kCannotOpen;
    return result_;
  }
  run_.log_item(silent_text("ERASE_LOGFREESPACE") + result_.volume);
  stage_ = silent_text("ERASE_WIPINGFREEON") + " " + silent_text("ERASE_DRIVE") + " " + result_.volume;
  bool stopped = false;
  try {
    fs::VolumeSpace space;
    fs::volume_space(named_.get(), space);
    result_.free_at_start = fs::fillable_bytes(space, fs::may_use_reserve());
    protect_restore_points(result_.volume);
    // Restored before the fill files go, so the volume is never left without
    // its own safety margin once it has room again.
    std::optional<fs::HeldBackRelease> held_back;
    if (opt_.fill_reserve) held_back.emplace(named_.get());
    plan_ = make_block_plan(run_.settings.buffer_size, volume_.cluster_size, false);
    if (!make_fill_folder()) {
      if (!nothing_to_fill_) failed_ = true;
    } else {
      PassLoopHooks hooks;
      hooks.write_pass = [&](method&) { return fill_pass(); };
      hooks.verify_pass = [&](method&) { return verify_pass(); };
      hooks.stopped = [&] { return run_.stopped(); };
      PassOutcome out = run_passes(m_, run_.settings.isaac, hooks);
      if (out == PassOutcome::aborted) stopped = true;
      if (out == PassOutcome::failed) failed_ = true;
      if (out == PassOutcome::done && opt_.full && full_ && !run_.stopped()) {
        follow_up();
        if (run_.stopped()) stopped = true;
      }
    }
  } catch (const std::exception& e) {
    run_.log_error(silent_text("ERASE_ERRORMODULEFREESPACE") + " (" + e.what() + ")");
    failed_ = true;
  }
  // The fill files go in every case, a stop and a failure included.
  stage_ = silent_text("NTSYS_REMOVINGTEMORARRYFILES");
  show(result_.fill_folder, 1);
  if (fill_dir_.valid() && !delete_fills()) failed_ = true;
  remove_fill_folder();
  if (stopped || run_.stopped()) {
    result_.status = FreeSpaceStatus::kStopped;
  } else if (failed_ || result_.left_behind > 0 || result_.reserve_unwritten > 0) {
    result_.status = FreeSpaceStatus::kNotCompleted;
  } else {
    result_.status = FreeSpaceStatus::kErased;
  }
  if (result_.reserve_unwritten > 0) {
    // Blocks kept for the administrator (from an ordinary user) or held back
    // by the file system (unless the user let us release them) were not
    // written: the volume is not wiped whole, and the user must be told.
    const std::string note = silent_text("ERASE_RESERVENOTWIPED") + std::to_string(result_.reserve_unwritten);
    run_.log_error(note);
    stage_ = note;
    show(result_.volume, 1);
  }
  if (result_.out_of_reach > 0) {
    // Free blocks the file system keeps for its own records (the share of
    // every xfs allocation group, the metadata chunks of btrfs) take no file
    // data, so no fill reaches them; whatever deleted data lies there stays.
    // The user must hear of it: the run does not end as a clean success.
    const std::string note = silent_text("ERASE_FREEOUTOFREACH") + std::to_string(result_.out_of_reach);
    run_.log_warning(note);
    ++run_.copies_may_remain;
  }
  run_.log_item(silent_text(result_.erased() ? "ERASE_LOGOK" : "ERASE_NOTCOMPLETED"));
  return result_;
}

}  // namespace

FreeSpaceResult wipe_free_space(EraseRun& run, const std::string& path, method& m, const FreeSpaceOptions& opt) {
  FreeSpaceWipe w(run, m, opt);
  FreeSpaceResult r = w.run(path);
  run.done_weight += r.free_at_start;
  return r;
}

uint64_t free_space_weight(const std::string& path) {
  fs::Fd dir;
  std::string last;
  int err = paths::is_absolute(path) ? fs::open_folder(paths::without_trailing_separator(path), dir) : EINVAL;
  if (err == ENOTDIR) err = fs::open_parent(path, dir, last);
  fs::VolumeSpace space;
  if (err != 0 || fs::volume_space(dir.get(), space) != 0) return 0;
  return fs::fillable_bytes(space, fs::may_use_reserve());
}

}  // namespace vp
