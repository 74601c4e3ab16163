// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/file_mngr.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "common/texts.h"
#include "platform/fs_protect.h"
#include "platform/fs_streams.h"
#include "platform/volume.h"
#include "platform/direct_io.h"
#include "platform/kill_point.h"
#include "wipe/block_pump.h"
#include "wipe/extents.h"
#include "wipe/method.h"
#include "wipe/pass_data.h"
#include "wipe/random.h"
#include "wipe/read_back.h"
#include "wipe/wipe_texts.h"

namespace vp {

namespace {

// Whether the open file has named streams (user attributes) of its own.
bool has_named_streams(int fd) {
  std::vector<std::string> names;
  if (fs::list_streams(fd, names) != 0) return false;
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& n) { return fs::stream_kind_of_name(n) == 4; });
}

}  // namespace

std::string wipe_error_line(int32_t kind, const std::string& path) {
  std::string t = wipe_error_text(kind);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t + " : " + path;
}

bool EraseRun::ask_retry(int32_t kind, const std::string& path, int err, uint32_t allowed, const std::string& detail) {
  if (before_report) before_report();
  note_failure(kind, err);
  if (sink == nullptr) return false;
  uint32_t d =
      report_error(sink, kind, wipe_error_line(kind, path), allowed, path, static_cast<uint32_t>(err), detail);
  failure_reported = true;
  if (d == kDecisionAbort) raise_stop();
  return d == kDecisionRetry && (allowed & kDecisionRetry);
}

std::string EraseRun::failure_reason() const {
  if (failure_note.empty()) return wipe_reason(failure_kind, failure_err);
  return wipe_reason(failure_kind, 0) + "  -  " + failure_note;
}

void EraseRun::log_not_completed() const {
  log_item(silent_text("ERASE_NOTCOMPLETED"));
  if (!(failure_reported && sink_logs_reports)) log_error(failure_reason());
}

const StreamLister& EraseRun::stream_lister() const {
  return streams != nullptr ? *streams : process_stream_lister();
}

fileMNGR::fileMNGR(EraseRun& run, int dir, std::string name, std::string item_path, bool folder)
    : path(std::move(item_path)), run_(run), dir_(dir), name_(std::move(name)), folder_(folder) {}

bool fileMNGR::open() {
  bool warned_protected = false;
  for (;;) {
    bool immutable = false;
    int err = folder_ ? fs::open_folder_at(dir_, name_, fd_) : fs::open_for_overwrite(dir_, name_, fd_, &immutable, expected);
    if (err == 0) break;
    open_error = err;
    locked = fs::is_locked_error(err);
    if (immutable && !warned_protected) {
      // Protected by its owner: said by name, and never scheduled (a
      // restart leaves the flag where it is). A retry looks again, the
      // owner may have lifted the flag meanwhile.
      warned_protected = true;
      const fs::ProtectionFlags p = fs::protection_of(dir_, name_);
      run_.log_warning(wipe_text(p.append_only && !p.immutable ? "WIPE_APPENDONLY" : "WIPE_IMMUTABLE") + path);
    }
    if (run_.ask_retry(folder_ ? kErrorOpenFolder : kErrorOpenFile, path, err)) continue;
    exists = err != ENOENT;
    failed = true;
    finished = true;
    return false;
  }
  exists = true;
  open_error = 0;
  if (fs::ItemInfo self; fs::info_of(fd_.get(), self) == 0) {
    device_ = self.device;
    inode_ = self.inode;
  }
  locked = false;
  volume = fs::volume_of(fd_.get());
  cluster_size = volume.cluster_size ? volume.cluster_size : 65536;
  // Passes go past the page cache where the file system takes it; where it
  // refuses (tmpfs, most FUSE file systems) they go through the cache and
  // the flush at the end of every pass.
  if (!folder_ && fs::reopen_direct_write(fd_.get(), direct_) != 0) direct_.reset();
  const StreamLister& lister = run_.stream_lister();
  bool aware = lister.stream_aware();
  lister.list(fd_.get(), run_.settings.alternate_streams, stream_infos);
  if (!aware && run_.settings.alternate_streams) {
    // Without the library a file's named streams are not seen, so they are
    // not overwritten: said once for the run, and per file that has some.
    if (const std::string m = lister.take_message(); !m.empty()) run_.log_warning(m);
    streams_unseen_ = !folder_ && has_named_streams(fd_.get());
  }
  data_streams = data_streams_of(path, stream_infos);
  resident_ = aware && !folder_ && fs::kept_in_record(fd_.get());
  for (const auto& s : data_streams) {
    uint64_t exact = s.size;
    if (!s.is_standard || resident_) {
      bytes_per_pass += exact;
      continue;
    }
    uint64_t rounded = (exact + cluster_size - 1) / cluster_size * cluster_size;
    bytes_per_pass += run_.settings.wipe_file_slack ? rounded : exact;
    slack_bytes += rounded - exact;
  }
  return true;
}

uint64_t fileMNGR::written_length(const DataStream& s) const {
  if (!s.is_standard) return s.size;
  return make_block_plan(run_.settings.buffer_size, cluster_size, resident_).written_length(s.size);
}

void fileMNGR::report_progress(const DataStream& s, uint64_t stream_done, uint64_t pass_done) {
  progress.stream_path = s.path;
  progress.stream = progress_fraction(static_cast<double>(stream_done), static_cast<double>(written_length(s)));
  progress.pass = progress_fraction(static_cast<double>(pass_done), static_cast<double>(bytes_per_pass));
  double all = static_cast<double>(progress.pass_count) * static_cast<double>(bytes_per_pass);
  progress.overall = progress_fraction(static_cast<double>(progress.bytes_written), all);
  PurgoMsg* sink = run_.sink;
  if (sink == nullptr) return;
  sink->operation_code = folder_ ? kOpFolderStreams : kOpFiles;
  sink->stage_text = silent_text(folder_ ? "ERASE_ERASINGFOLDERADS" : "ERASE_ERASINGFILES");
  sink->current_object = s.path;
  sink->item_fraction = progress.overall;
  sink->byte_count = progress.bytes_written;
  sink->pass_number = progress.pass_entry;
  sink->pass_count = progress.pass_count;
  sink->overall_fraction = progress_fraction(static_cast<double>(run_.done_weight), static_cast<double>(run_.total_weight));
  sink->ReportProgress();
}

bool fileMNGR::write_standard(method& m, const DataStream& s, BlockPump& pump) {
  const uint64_t size = s.size;
  const uint64_t total = pump.plan().written_length(size);
  // The file must keep the size it had when the pass began, apart from the
  // rounded last cluster the pass itself adds: one that grows or shrinks
  // meanwhile has data this pass does not reach (or blocks it no longer
  // owns), so it is not erased.
  uint64_t at_start = size;
  fs::file_size(fd_.get(), at_start);
  bool changed = at_start < size || at_start > std::max(size, total);
  auto size_holds = [&](uint64_t written) {
    uint64_t now = 0;
    if (fs::file_size(fd_.get(), now) != 0) return true;
    return now == std::max(at_start, std::min(written, total));
  };
  uint64_t reported = 0;
  PumpResult r;
  if (!changed) {
    r = pump.write_stream(
        PumpTarget{fd_.get(), direct_.get()}, 0, size, [&] { return run_.stopped(); },
        [&](uint64_t done) {
          written_total_ += done - reported;
          progress.bytes_written += done - reported;
          reported = done;
          report_progress(s, done, written_total_);
          if (size_holds(done)) return true;
          changed = true;
          return false;
        });
  }
  if (r.stopped) return false;
  int err = changed ? EBUSY : r.err;
  std::string detail = r.err != 0 && !changed ? write_error_detail(m, r.written) : std::string();
  // A pass the page cache still holds is not a pass. The last one may be
  // flushed by the caller, with those of other files, before anything
  // else happens to the file.
  const bool defer = err == 0 && defer_last_flush && m.current == m.count && !m.is_current_pass_verified();
  if (defer) {
    flush_pending_ = true;
    pending_pass_ = m.current;
    pending_stream_ = s.path;
    flush_detail_ = flush_error_detail(m);
  } else if (err == 0) {
    err = fs::flush_to_device(fd_.get());
    if (err != 0) detail = flush_error_detail(m);
  }
  if (err == 0 && !size_holds(total)) err = EBUSY;
  if (err != 0) {
    run_.ask_retry(kErrorWriteFile, s.path, err, kAnswersAbortOnly, detail);
    failed = true;
    return false;
  }
  (void)m;
  return true;
}

bool fileMNGR::write_named(method& m, const DataStream& s, PassBuffer& buf) {
  if (run_.stopped()) return false;
  size_t n = static_cast<size_t>(s.size);
  if (n > buf.capacity()) n = buf.capacity();
  m.fill_buffer(buf.data(), n);
  int err = fs::rewrite_stream(fd_.get(), s.name, buf.data(), n);
  if (err == ENODATA) return true;  // gone meanwhile: nothing left to overwrite
  std::string detail = err != 0 ? write_error_detail(m, 0) : std::string();
  if (err == 0) {
    err = fs::flush_to_device(fd_.get());
    if (err != 0) detail = flush_error_detail(m);
  }
  // On ext4 a flush puts the rewritten attribute block in the journal only;
  // its own place is written at the journal's next checkpoint, and a block
  // freed before that (the file is removed next) is never written there:
  // the old value would stay. Writing the volume's dirty blocks puts every
  // pass in place.
  if (err == 0 && (volume.fs_type == "ext4" || volume.fs_type == "ext3")) {
    err = fs::sync_volume(fd_.get());
    if (err != 0) detail = flush_error_detail(m);
  }
  if (err != 0) {
    run_.ask_retry(kErrorWriteFile, s.path, err, kAnswersAbortOnly, detail);
    failed = true;
    return false;
  }
  written_total_ += n;
  progress.bytes_written += n;
  report_progress(s, n, written_total_);
  return true;
}

bool fileMNGR::verify_streams(method& m) {
  PassBuffer expected(pass_buffer_capacity(cluster_size));
  PassBuffer back(pass_buffer_capacity(cluster_size));
  for (const auto& s : data_streams) {
    if (run_.stopped()) return false;
    m.force_refill();
    VerifyIo io;
    io.stopped = [&] { return run_.stopped(); };
    io.retry = [&](VerifyFault f, uint64_t) {
      return run_.ask_retry(f == VerifyFault::read_failed ? kErrorReadFile : kErrorVerify, s.path, f == VerifyFault::read_failed ? EIO : 0);
    };
    std::string value;
    fs::Fd direct;
    std::optional<ReadBack> reader;
    if (s.is_standard) {
      // Read the medium, not memory: past the cache, or with the cache dropped.
      if (fs::reopen_uncached(fd_.get(), direct) != 0) direct.reset();
      reader.emplace(fd_.get(), direct.get(), written_length(s));
      io.read = [&](uint64_t off, uint8_t* out, size_t n) -> size_t { return reader->read(off, out, n); };
    } else {
      if (fs::read_stream(fd_.get(), s.name, value) != 0) value.clear();
      io.read = [&](uint64_t off, uint8_t* out, size_t n) -> size_t {
        if (off >= value.size()) return 0;
        size_t k = std::min<size_t>(n, value.size() - static_cast<size_t>(off));
        std::copy(value.begin() + static_cast<long>(off), value.begin() + static_cast<long>(off + k), out);
        return k;
      };
    }
    BlockPlan plan = make_block_plan(run_.settings.buffer_size, cluster_size, resident_ || !s.is_standard);
    if (verify_stream(m, plan, s.size, expected, back, io) != PassOutcome::done) {
      failed = failed || !run_.stopped();
      return false;
    }
  }
  return true;
}

bool fileMNGR::write_streams(method& m) {
  written_total_ = 0;
  uint64_t longest = 0;
  for (const auto& s : data_streams)
    if (s.is_standard) longest = std::max(longest, written_length(s));
  std::optional<BlockPump> pump;
  std::optional<PassBuffer> buf;
  struct Tally {
    std::optional<BlockPump>& pump;
    uint64_t& into;
    ~Tally() {
      if (pump) into += pump->direct_bytes();
    }
  } tally{pump, run_.direct_bytes};
  for (const auto& s : data_streams) {
    m.force_refill();
    if (run_.stopped()) return false;
    bool ok = false;
    if (s.is_standard) {
      if (!pump) pump.emplace(m, make_block_plan(run_.settings.buffer_size, cluster_size, resident_), longest);
      ok = write_standard(m, s, *pump);
    } else {
      if (!buf) buf.emplace(pass_buffer_capacity(cluster_size));
      ok = write_named(m, s, *buf);
    }
    if (!ok) return false;
  }
  return true;
}

void fileMNGR::pass_done(int32_t pass) {
  if (run_.pass_on_medium) run_.pass_on_medium(path, pass);
  kill_point("pass-on-medium");
}

bool fileMNGR::last_pass_on_medium(int flush_error) {
  flush_pending_ = false;
  if (flush_error != 0) {
    run_.ask_retry(kErrorWriteFile, pending_stream_, flush_error, kAnswersAbortOnly, flush_detail_);
    failed = true;
    return false;
  }
  pass_done(pending_pass_);
  return true;
}

void fileMNGR::overwrite_and_remove(method& m) {
  if (overwrite(m)) remove();
  else close();
}

bool fileMNGR::overwrite(method& m) {
  finished = false;
  progress.pass_count = m.written_pass_count();
  bool overwritten = true;
  if (run_.settings.wipe_files && !data_streams.empty()) {
    PassLoopHooks hooks;
    auto outcome_of = [&](bool ok) {
      if (ok) return PassOutcome::done;
      return failed ? PassOutcome::failed : PassOutcome::aborted;
    };
    hooks.write_pass = [&](method& mm) {
      progress.pass_entry = mm.current;
      const bool ok = write_streams(mm);
      if (ok && !flush_pending_) pass_done(mm.current);
      return outcome_of(ok);
    };
    hooks.verify_pass = [&](method& mm) { return outcome_of(verify_streams(mm)); };
    hooks.stopped = [&] { return run_.stopped(); };
    // Where the data sits before the first pass and after the last tells
    // whether the passes reached the old bytes at all.
    ExtentWatch extents;
    if (!folder_) extents.record_before(fd_.get(), fs::file_copies_on_write(fd_.get(), volume));
    bool named = false;
    for (const auto& s : data_streams) named = named || !s.is_standard;
    if (named) extents.record_streams_before(fd_.get());
    PassOutcome out = run_passes(m, run_.settings.isaac, hooks);
    // xfs writes a replaced value to a new place (new blocks for a large
    // value, another spot of the inode for a small one, which the inode
    // keeps after its removal): none is overwritten where it was.
    const bool streams_replaced = named && volume.fs_type == "xfs";
    if (out == PassOutcome::done && folder_ && named) {
      ExtentFindings found;
      found.streams_moved = streams_replaced || extents.check_after(fd_.get()).streams_moved;
      for (const std::string& note : extent_notes(found, path)) run_.log_item(note);
      copies_may_remain = found.any();
      only_streams_moved = found.streams_moved && !found.moved && !found.shared && !found.copy_on_write;
    }
    if (out == PassOutcome::done && !folder_) {
      ExtentFindings found = extents.check_after(fd_.get());
      if (streams_replaced) found.streams_moved = true;
      // Named streams live in the volume's own records, which such a
      // volume copies on write too.
      for (const auto& s : data_streams)
        if (!s.is_standard && volume.copy_on_write) found.copy_on_write = true;
      for (const std::string& note : extent_notes(found, path)) run_.log_item(note);
      copies_may_remain = found.any();
      only_streams_moved = found.streams_moved && !found.moved && !found.shared && !found.copy_on_write;
      if (streams_unseen_) {
        run_.log_warning(wipe_text("WIPE_STREAMSUNSEEN") + path);
        copies_may_remain = true;
      }
    }
    if (out == PassOutcome::failed) failed = true;
    // A file stopped half-way keeps most of its data: it is not erased and
    // must not be removed, so that the job can be run again on it.
    if (out == PassOutcome::aborted) {
      incomplete = true;
      run_.note_failure(kErrorWriteFile, ECANCELED);
    }
    overwritten = out == PassOutcome::done;
  }
  progress.pass_entry = progress.pass_count;
  direct_.reset();
  return overwritten && !failed;
}

void fileMNGR::remove(const std::string* recorded) {
  RemoveResult r = remove_item(run_, dir_, name_, path, fd_.get(), folder_, volume, recorded);
  erased = r == RemoveResult::kRemoved;
  deferred = r == RemoveResult::kDeferred;
  if (r == RemoveResult::kFailed) failed = true;
  close();
}

void fileMNGR::close() {
  direct_.reset();
  fd_.reset();
  finished = true;
}

}  // namespace vp
