// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/file_batch.h"

#include <map>
#include <optional>

#include "platform/kill_point.h"
#include "platform/volume.h"
#include "wipe/file_mngr.h"
#include "wipe/method.h"
#include "wipe/run_random.h"
#include "wipe/scramble_journal.h"

namespace vp {

namespace {

// File systems whose flush of the volume puts every written block of it on
// the device (and flushes the device's cache). A FUSE file system does not
// pass a volume flush on to its driver: there each file is flushed.
bool volume_flush_reaches_device(const fs::VolumeInfo& v) {
  return v.fs_type == "ext4" || v.fs_type == "ext3" || v.fs_type == "ext2" || v.fs_type == "xfs" ||
         v.fs_type == "btrfs";
}

}  // namespace

void HeldLines::add(Kind k, const std::string& line) {
  if (live_) write(k, line);
  else lines_.emplace_back(k, line);
}

void HeldLines::write(Kind k, const std::string& line) const {
  if (out_ == nullptr) return;
  switch (k) {
    case Kind::item: out_->item(line); break;
    case Kind::error: out_->error(line); break;
    case Kind::warning: out_->warning(line); break;
    case Kind::notice: out_->notice(line); break;
  }
}

void HeldLines::emit() {
  for (const auto& [k, line] : lines_) write(k, line);
  lines_.clear();
}

void HeldLines::go_live() {
  emit();
  live_ = true;
}

FileBatch::FileBatch(EraseRun& run) : run_(run), log_(run.log), saved_hook_(run.before_report) {
  run_.before_report = [this] { before_report(); };
}

FileBatch::~FileBatch() {
  flush();
  run_.before_report = saved_hook_;
}

bool FileBatch::takes(const fileMNGR& f, const EraseRun& run) {
  if (!run.settings.wipe_files || f.data_streams.empty()) return false;
  // Named streams are flushed as they are written (and, on ext4, the
  // volume with them): nothing to gain by waiting.
  for (const DataStream& s : f.data_streams)
    if (!s.is_standard) return false;
  return true;
}

void FileBatch::hold(std::unique_ptr<fileMNGR> f, fs::FsKind fs_kind) {
  waiting_.push_back(Waiting{std::move(f), fs_kind, nullptr, nullptr});
}

void FileBatch::erase(int dir, const std::string& name, const std::string& path, method& m, bool no_filter,
                      fs::FsKind fs_kind, std::function<void(FileOutcome)> settled) {
  auto lines = std::make_unique<HeldLines>(log_);
  current_ = lines.get();
  run_.log = lines.get();
  const FileOutcome o = erase_one_file(run_, dir, name, path, m, no_filter, fs_kind, nullptr, this);
  run_.log = log_;
  current_ = nullptr;
  if (o == FileOutcome::kPending) {
    waiting_.back().lines = std::move(lines);
    waiting_.back().settled = std::move(settled);
    if (waiting_.size() >= kBatchFiles) flush();
    return;
  }
  // The files met before it come first, in the log too.
  flush();
  lines->emit();
  if (settled) settled(o);
}

void FileBatch::before_report() {
  // The user is asked about one item: every item met before it is settled
  // first, so that the log and the questions keep their order.
  flush();
  if (current_ != nullptr) current_->go_live();
  if (saved_hook_) saved_hook_();
}

void FileBatch::flush() {
  if (flushing_ || waiting_.empty()) return;
  // The item under way (when a flush comes in the middle of one) keeps its
  // lines, its log and what is noted of its failure.
  const int32_t kind = run_.failure_kind;
  const int err = run_.failure_err;
  const std::string note = run_.failure_note;
  const bool reported = run_.failure_reported;
  EraseLogLines* now = run_.log;
  HeldLines* cur = current_;
  settle_waiting();
  current_ = cur;
  run_.log = now;
  run_.failure_kind = kind;
  run_.failure_err = err;
  run_.failure_note = note;
  run_.failure_reported = reported;
}

void FileBatch::settle_waiting() {
  flushing_ = true;
  std::vector<Waiting> group;
  group.swap(waiting_);

  // The last pass of every file on the medium: one flush per volume where
  // that reaches the device; elsewhere each file is flushed in its turn.
  std::map<uint64_t, int> volume_flush;  // device -> outcome
  for (const Waiting& w : group) {
    if (!volume_flush_reaches_device(w.file->volume)) continue;
    const uint64_t device = w.file->device();
    if (volume_flush.count(device) == 0) volume_flush[device] = fs::sync_volume(w.file->descriptor());
  }

  // The journal records of the whole group in one transaction, before any
  // of them is cut: a record found at the next start for a file still
  // under its own name with its size is left alone (the job names it
  // again), one cut or renamed is finished.
  std::vector<std::string> values(group.size());
  if (run_.journal != nullptr && run_.settings.scramble && !run_.settings.recycle) {
    std::vector<ScrambleRecord> records;
    std::vector<size_t> at;
    for (size_t i = 0; i < group.size(); ++i) {
      const fileMNGR& f = *group[i].file;
      if (f.volume.kind == fs::FsKind::kFat) continue;
      std::optional<ScrambleRecord> r = scramble_record_of(f.folder_descriptor(), f.path, f.entry_name(), false);
      // Only while the name still leads to the file written: a record
      // must never make the next start remove somebody else's file.
      if (!r || r->device != f.device() || r->inode != f.inode()) continue;
      records.push_back(*r);
      at.push_back(i);
    }
    if (!records.empty()) {
      StandardGenerator& g = rng_of(run_);
      const std::vector<std::string> v = run_.journal->begin_batch(records, [&g](uint32_t b) { return g.below(b); });
      for (size_t k = 0; k < at.size() && k < v.size(); ++k) values[at[k]] = v[k];
      for (size_t k = 0; k < at.size(); ++k) kill_point("scramble-recorded");
    }
  }

  // Each file settled in turn: removal, counters, its lines.
  for (size_t i = 0; i < group.size(); ++i) {
    Waiting& w = group[i];
    fileMNGR& f = *w.file;
    current_ = w.lines.get();
    run_.log = w.lines.get();
    run_.clear_failure();
    auto flushed = volume_flush.find(f.device());
    int err = flushed == volume_flush.end() ? fs::flush_to_device(f.descriptor()) : flushed->second;
    // A failed volume flush does not say whose blocks failed: each file's
    // own flush does.
    if (flushed != volume_flush.end() && err != 0) err = fs::flush_to_device(f.descriptor());
    if (f.last_pass_on_medium(err)) {
      f.remove(values[i].empty() ? nullptr : &values[i]);
    } else {
      f.close();
      if (!values[i].empty() && run_.journal != nullptr) run_.journal->drop(values[i]);
    }
    const FileOutcome o = settle_file(run_, f, f.path, w.fs_kind);
    run_.log = log_;
    current_ = nullptr;
    w.lines->emit();
    w.file.reset();
    if (w.settled) w.settled(o);
  }
  flushing_ = false;
}

}  // namespace vp
