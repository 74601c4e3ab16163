// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/file_slack.h"

#include <algorithm>
#include <cerrno>
#include <exception>

#include "common/texts.h"
#include "platform/fill_file.h"
#include "platform/fs_handle.h"
#include "platform/fs_volume.h"
#include "platform/volume.h"
#include "wipe/block_pump.h"
#include "wipe/file_mngr.h"
#include "wipe/method.h"
#include "wipe/pass_data.h"
#include "wipe/random.h"
#include "wipe/run_random.h"
#include "wipe/walk.h"
#include "wipe/wipe_texts.h"

namespace vp {

namespace {

// A record is at most this large on any file system that keeps data in it.
constexpr uint64_t kMaxRecordGrowth = 4096;

void show(EraseRun& run, const std::string& stage, const std::string& object) {
  PurgoMsg* sink = run.sink;
  if (sink == nullptr) return;
  sink->operation_code = kOpFileSlack;
  sink->stage_text = stage;
  sink->current_object = object;
  sink->overall_fraction = progress_fraction(static_cast<double>(run.done_weight), static_cast<double>(run.total_weight));
  sink->ReportProgress();
}

void log_walk_error(EraseRun& run, const std::string& detail, int err) {
  run.log_error(silent_text("ERASE_ERRORMODULEERASEFILESLACK") + " (" + detail + ") - " + fs::error_message(err));
}

// The part of a record beyond a small file's data: grow the file one random
// byte at a time until its data leaves the record, then cut it back.
bool wipe_record_rest(EraseRun& run, int fd, uint64_t size, const std::string& path, uint64_t& bytes) {
  uint64_t added = 0;
  bool ok = true;
  while (added < kMaxRecordGrowth && fs::kept_in_record(fd)) {
    uint8_t b = static_cast<uint8_t>(rng_of(run).below(256));
    if (int err = fs::write_at(fd, &b, 1, size + added)) {
      run.ask_retry(kErrorWriteFile, path, err, kAnswersAbortOnly);
      ok = false;
      break;
    }
    ++added;
  }
  fs::flush_to_device(fd);
  bytes += added;
  return ok;
}

}  // namespace

bool is_system_slack_path(const std::string& path) {
  static const char* const kHeads[] = {"/usr", "/etc", "/boot", "/bin", "/sbin"};
  for (const char* h : kHeads) {
    const std::string head(h);
    if (path.compare(0, head.size(), head) == 0 && (path.size() == head.size() || path[head.size()] == '/'))
      return true;
  }
  return path.compare(0, 4, "/lib") == 0;
}

uint64_t slack_after(uint64_t size, uint64_t cluster) {
  if (cluster == 0 || size % cluster == 0) return 0;
  return cluster - size % cluster;
}

namespace {

constexpr uint64_t kFileWeight = 100000;

// Some file systems report blocks smaller than their clusters (FUSE FAT
// counts in kilobytes): the larger of block and I/O size covers the cluster.
uint64_t slack_cluster(int fd) {
  fs::VolumeSpace space;
  const uint64_t block = fs::volume_space(fd, space) == 0 ? space.block : 0;
  const uint64_t cluster = std::max<uint64_t>(block, fs::io_block_size(fd));
  return cluster ? cluster : 65536;
}

// The estimate of the progress base: the cluster minus the size modulo the
// cluster (a whole cluster for a file that ends on a boundary).
uint64_t slack_weight(int fd) {
  uint64_t size = 0;
  fs::file_size(fd, size);
  const uint64_t cluster = slack_cluster(fd);
  return (cluster ? cluster - size % cluster : 0) + kFileWeight;
}

}  // namespace

uint64_t file_slack_weight(const std::string& folder) {
  uint64_t total = 0;
  fs::Fd parent;
  std::string last;
  fs::ItemInfo info;
  if (fs::open_parent(folder, parent, last) == 0 && fs::info_at(parent.get(), last, info) == 0 &&
      info.kind == fs::ItemKind::kFile) {
    fs::Fd f;
    if (fs::open_for_reading(parent.get(), last, f) == 0) total += slack_weight(f.get());
    return total;
  }
  std::vector<WalkFrame> stack;
  WalkFrame top;
  if (open_root_frame(folder, top) != 0) return 0;
  stack.push_back(std::move(top));
  while (!stack.empty()) {
    WalkFrame& fr = stack.back();
    if (fr.next >= fr.entries.size()) {
      stack.pop_back();
      continue;
    }
    const fs::DirEntry e = fr.entries[fr.next++];
    const fs::ItemKind kind = entry_kind(fr, e);
    if (kind == fs::ItemKind::kFolder) {
      WalkFrame child;
      if (open_child_frame(fr, e.name, child) == 0) stack.push_back(std::move(child));
      continue;
    }
    if (kind != fs::ItemKind::kFile) continue;
    fs::Fd f;
    if (fs::open_for_reading(fr.dir.get(), e.name, f) == 0) total += slack_weight(f.get());
  }
  return total;
}

SlackOutcome wipe_file_slack(EraseRun& run, int dir, const std::string& name, const std::string& path, method& m,
                             const FileSlackOptions& opt, uint64_t& bytes) {
  bytes = 0;
  if (run.stopped()) return SlackOutcome::kStopped;
  run.clear_failure();
  run.log_item(silent_text("ERASE_LOGFILESLACK") + path);
  fs::Fd fd;
  for (;;) {
    int err = fs::open_for_slack(dir, name, fd);
    if (err == 0) break;
    if (err == ENODEV || err == ELOOP || err == EISDIR) {
      // Device nodes, FIFOs, sockets and links have no slack of their own;
      // writing "after the end" of a device would hit its first sectors.
      run.log_error(wipe_error_line(kErrorOpenFile, path) + " - " + fs::error_message(err));
      return SlackOutcome::kSkipped;
    }
    if (!run.ask_retry(kErrorOpenFile, path, err)) {
      run.log_not_completed();
      return SlackOutcome::kFailed;
    }
  }
  const int f = fd.get();
  fs::ItemInfo info;
  fs::info_of(f, info);
  const bool resident = fs::kept_in_record(f);
  run.done_weight += slack_weight(f);
  if (!opt.wipe_system_files &&
      (resident || is_system_slack_path(path) || fs::has_system_flags(f) || info.owner != fs::current_user_id())) {
    show(run, silent_text("ERASE_PLEASEWAIT"), silent_text("ERASE_PREPROCESSING"));
    return SlackOutcome::kSkipped;
  }
  // Bytes written past the end race with a writer appending to the file
  // (a log): such a file is left for another time.
  fs::WriteLease lease;
  if (lease.take(f) == EBUSY) {
    run.log_error(wipe_error_line(kErrorOpenFile, path) + " - " + fs::error_message(EBUSY));
    return SlackOutcome::kSkipped;
  }
  fs::FileTimes times;
  const bool have_times = fs::read_times(f, times) == 0;
  uint64_t size = 0;
  fs::file_size(f, size);
  const uint64_t cluster = slack_cluster(f);
  show(run, silent_text("ERASE_WIPINGSLACK"), path);

  bool ok = true;
  bool stopped = false;
  uint64_t written_end = size;
  if (resident) {
    ok = wipe_record_rest(run, f, size, path, bytes);
    written_end = size + bytes;
  } else if (const uint64_t slack = slack_after(size, cluster); slack > 0) {
    // The slack is one block: the bytes after the end up to the cluster's
    // end, written through the page cache (neither its offset nor its
    // length is aligned) and flushed before the pass counts.
    BlockPlan plan;
    plan.block = slack;
    plan.cluster = cluster;
    plan.resident = true;
    BlockPump pump(m, plan, slack);
    PassLoopHooks hooks;
    hooks.stopped = [&] { return run.stopped(); };
    hooks.write_pass = [&](method&) {
      for (;;) {
        const PumpResult w = pump.write_stream(PumpTarget{f, -1}, size, slack, nullptr, nullptr);
        int err = w.err;
        std::string detail = err != 0 ? write_error_detail(m, size + w.written) : std::string();
        if (err == 0) {
          err = fs::flush_to_device(f);
          if (err != 0) detail = flush_error_detail(m);
        }
        if (err == 0) break;
        uint64_t cur = 0;
        // A write cut short still lengthened the file: that much is ours.
        if (fs::file_size(f, cur) == 0 && cur > size && cur <= size + slack) written_end = cur;
        if (!run.ask_retry(kErrorWriteFile, path, err, kAnswersRetryAbort, detail))
          return run.stopped() ? PassOutcome::aborted : PassOutcome::failed;
      }
      bytes += slack;
      written_end = size + slack;
      return PassOutcome::done;
    };
    // Slack is never read back: the bytes are cut off again at once.
    hooks.verify_pass = [](method&) { return PassOutcome::done; };
    PassOutcome r = run_passes(m, run.settings.isaac, hooks);
    if (r == PassOutcome::failed) ok = false;
    if (r == PassOutcome::aborted) stopped = true;
  }
  // Cut back to the old size only while the file ends where we left it: if
  // it changed meanwhile, a cut would take someone else's bytes.
  uint64_t now = 0;
  fs::file_size(f, now);
  if (now != size) {
    if (now == written_end) {
      // A file left longer than its owner made it is a changed file, not a
      // wiped slack: the cut is tried again at once, then for as long as
      // the answer is to retry.
      int err = fs::cut_to(f, size);
      if (err != 0) err = fs::cut_to(f, size);
      while (err != 0) {
        if (!run.ask_retry(kErrorTruncateFile, path, err, kAnswersRetryAbort)) break;
        err = fs::cut_to(f, size);
      }
      if (err != 0) ok = false;
      fs::flush_to_device(f);
    } else {
      run.log_error(wipe_error_line(kErrorTruncateFile, path) + " - " + fs::error_message(EBUSY));
      run.note_failure(kErrorTruncateFile, EBUSY);
      ok = false;
    }
  }
  if (have_times) {
    // Times left at the moment of the wipe make the file look changed by
    // its owner (backups copy it again, "newer than" finds it): said by
    // name, and the file does not count as done.
    if (const int err = fs::restore_times(f, times); err != 0) {
      run.log_warning(wipe_text("WIPE_TIMESNOTRESTORED") + path + " - " + fs::error_message(err));
      if (ok) run.note_failure(kErrorUnclassified, err);
      ok = false;
    }
  }
  lease.release();
  if (ok && !stopped) {
    run.log_item(silent_text("ERASE_LOGOK"));
  } else {
    if (stopped && ok) run.note_failure(kErrorWriteFile, ECANCELED);
    run.log_not_completed();
  }
  if (stopped) return SlackOutcome::kStopped;
  return ok ? SlackOutcome::kWiped : SlackOutcome::kFailed;
}

FileSlackResult wipe_slack(EraseRun& run, const std::string& folder, method& m, const FileSlackOptions& opt) {
  FileSlackResult out;
  auto count = [&](SlackOutcome r, uint64_t bytes) {
    out.bytes_written += bytes;
    run.erased_bytes += bytes;
    switch (r) {
      case SlackOutcome::kWiped: ++out.wiped; break;
      case SlackOutcome::kSkipped: ++out.skipped; break;
      case SlackOutcome::kFailed: ++out.failed; break;
      case SlackOutcome::kStopped: out.stopped = true; break;
    }
  };
  if (folder.empty() || folder[0] != '/') {
    // Never resolved against the current folder.
    log_walk_error(run, "FindFirst (" + folder + ")", EINVAL);
    out.walk_errors = true;
    return out;
  }
  try {
    // A single file named by the target.
    fs::Fd parent;
    std::string last;
    fs::ItemInfo info;
    if (fs::open_parent(folder, parent, last) == 0 && fs::info_at(parent.get(), last, info) == 0 &&
        info.kind == fs::ItemKind::kFile) {
      ++out.files;
      uint64_t bytes = 0;
      const SlackOutcome r = wipe_file_slack(run, parent.get(), last, trim_path(folder), m, opt, bytes);
      count(r, bytes);
      return out;
    }
    std::vector<WalkFrame> stack;
    WalkFrame top;
    if (int err = open_root_frame(folder, top)) {
      log_walk_error(run, "FindFirst (" + folder + ")", err);
      out.walk_errors = true;
      return out;
    }
    stack.push_back(std::move(top));
    if (stack.back().list_error) {
      log_walk_error(run, "FindFirst (" + folder + ")", stack.back().list_error);
      out.walk_errors = true;
    }
    while (!stack.empty()) {
      if (run.stopped()) {
        out.stopped = true;
        break;
      }
      WalkFrame& f = stack.back();
      if (f.next >= f.entries.size()) {
        stack.pop_back();
        continue;
      }
      const fs::DirEntry e = f.entries[f.next++];
      const fs::ItemKind kind = entry_kind(f, e);
      const std::string path = join_path(f.path, e.name);
      if (kind == fs::ItemKind::kFolder) {
        WalkFrame child;
        int err = open_child_frame(f, e.name, child);
        if (err == EXDEV || err == ELOOP || err == ENOTDIR) continue;  // another mount, or a link
        if (err != 0 || child.list_error != 0) {
          log_walk_error(run, "FindFirst (" + path + ")", err ? err : child.list_error);
          out.walk_errors = true;
          if (err != 0) continue;
        }
        stack.push_back(std::move(child));
        continue;
      }
      if (kind == fs::ItemKind::kLink) continue;  // never followed
      ++out.files;
      uint64_t bytes = 0;
      const SlackOutcome r = wipe_file_slack(run, f.dir.get(), e.name, path, m, opt, bytes);
      count(r, bytes);
      if (out.stopped) break;
    }
  } catch (const std::exception& e) {
    log_walk_error(run, folder + ") (" + e.what(), EIO);
    out.walk_errors = true;
  }
  return out;
}

}  // namespace vp
