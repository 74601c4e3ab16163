// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/journal_turnover.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/fill_file.h"
#include "platform/fs_handle.h"
#include "platform/fs_journal.h"
#include "platform/fs_streams.h"
#include "platform/paths.h"
#include "platform/volume.h"
#include "wipe/random.h"
#include "wipe/run_random.h"
#include "wipe/temp_names.h"
#include "wipe/temp_records.h"
#include "wipe/wipe_texts.h"

namespace vp {

namespace {

constexpr int kRedraws = 16;
// Files whose attribute blocks are rewritten in each transaction: few enough
// to stay open together and well below the largest transaction of a small
// journal (a quarter of it), many enough that a large journal turns over in
// few commits.
constexpr uint64_t kMaxFiles = 512;
constexpr uint64_t kMinFiles = 16;
constexpr const char* kAttribute = "user.vp";
constexpr const char* kExtension = "wip";
constexpr size_t kXfsValueBytes = 248;

RandomBelow draw_from(EraseRun& run) {
  StandardGenerator* g = &rng_of(run);
  return [g](uint32_t bound) { return g->below(bound); };
}

struct OwnFolder {
  fs::Fd top;
  fs::Fd dir;
  std::string name;
  std::vector<std::string> files;
  ~OwnFolder() {
    // Also after a failure or a stop: nothing of ours stays.
    for (const std::string& f : files) fs::remove_file_at(dir.get(), f);
    dir.reset();
    if (top.valid() && !name.empty()) fs::remove_folder_at(top.get(), name);
    if (top.valid()) fs::sync_volume(top.get());
  }
};

}  // namespace

TurnoverResult turn_over_journal(EraseRun& run, const std::string& mount_point, TempRecords* records,
                                 const std::string& fallback_folder) {
  TurnoverResult r;
  OwnFolder own;
  if (int err = fs::open_folder(mount_point, own.top)) {
    r.outcome = TurnoverOutcome::kFailed;
    r.err = err;
    return r;
  }
  fs::JournalInfo j = fs::ext4_journal_of(own.top.get());
  if (j.not_in_use) {
    // Its old copies stay, and no commit of ours can reach them.
    r.outcome = TurnoverOutcome::kFailed;
    r.err = EUCLEAN;
    return r;
  }
  const bool xfs = !j.internal && !j.external && !j.unreadable;
  if (xfs) j = fs::xfs_log_of(own.top.get());
  if (j.external) r.outcome = TurnoverOutcome::kExternal;
  if (j.unreadable) {
    // A journal of unknown size cannot be known to be overwritten.
    r.outcome = TurnoverOutcome::kFailed;
    r.err = j.unreadable;
    return r;
  }
  if (!j.internal) return r;
  std::string base = mount_point;
  fs::ItemInfo top_info;
  fs::info_of(own.top.get(), top_info);
  r.journal_bytes = j.bytes;
  const uint64_t journal_blocks = j.bytes / j.block_size;
  const uint64_t files = std::clamp<uint64_t>(journal_blocks / 8, kMinFiles, kMaxFiles);
  // xfs logs only the changed parts of its blocks, and a large value not at
  // all (it is written in place of its own): small values kept in the inode
  // go through the log with every change. How far the log went is read
  // from the file system; on ext4 it is counted (a block per file and commit).
  const size_t value_bytes = xfs ? kXfsValueBytes : j.block_size / 2;
  uint64_t head_at_start = 0, head = 0;
  if (xfs && !fs::log_head(j, head_at_start)) {
    r.outcome = TurnoverOutcome::kFailed;
    r.err = EIO;
    return r;
  }

  int err = EEXIST;
  for (int i = 0; i < kRedraws && err == EEXIST; ++i) {
    own.name = make_fill_folder_name(draw_from(run));
    err = fs::create_fill_folder(own.top.get(), own.name);
  }
  // Where this user may not write at the volume's top, beside an erased item.
  fs::Fd beside;
  fs::ItemInfo beside_info;
  if ((err == EACCES || err == EPERM) && !fallback_folder.empty() && fs::open_folder(fallback_folder, beside) == 0 &&
      fs::info_of(beside.get(), beside_info) == 0 && beside_info.device == top_info.device) {
    own.top = std::move(beside);
    base = fallback_folder;
    err = EEXIST;
    for (int i = 0; i < kRedraws && err == EEXIST; ++i) {
      own.name = make_fill_folder_name(draw_from(run));
      err = fs::create_fill_folder(own.top.get(), own.name);
    }
  }
  if (err != 0) own.name.clear();
  if (err == 0) err = fs::open_folder_at(own.top.get(), own.name, own.dir);
  if (err != 0) {
    r.outcome = TurnoverOutcome::kFailed;
    r.err = err;
    return r;
  }
  if (records) records->record_place(TempPlace::wipe_free, paths::join(base, own.name), kExtension);

  // Each file gets an attribute too large for its inode, so that it has an
  // attribute block of its own; rewriting the value changes that block in
  // place, and each commit writes a copy of every such block to the journal.
  // The values differ from file to file (blocks of equal attributes are
  // shared) and from commit to commit.
  std::vector<fs::Fd> fds;
  std::vector<uint64_t> value(value_bytes / sizeof(uint64_t));
  auto fresh_value = [&] {
    for (uint64_t& w : value) w = rng_of(run).next64();
  };
  for (uint64_t i = 0; i < files; ++i) {
    fs::Fd f;
    std::string name;
    err = EEXIST;
    for (int k = 0; k < kRedraws && err == EEXIST; ++k) {
      name = make_temp_name(kExtension, draw_from(run));
      err = fs::create_fill_file(own.dir.get(), name, f);
    }
    if (err != 0) break;
    own.files.push_back(name);
    fresh_value();
    err = fs::put_stream(f.get(), kAttribute, value.data(), value.size() * sizeof(uint64_t));
    if (err != 0) break;
    fds.push_back(std::move(f));
  }
  if (err != 0) {
    r.outcome = TurnoverOutcome::kFailed;
    r.err = err;
    return r;
  }
  fs::sync_volume(own.dir.get());
  // The journal is written in a circle from wherever its head stands: once
  // more blocks than it holds went through it, every block is one of ours.
  const uint64_t log_bb = j.bytes / 512;
  int idle = 0;
  for (;;) {
    if (!xfs && r.blocks_logged >= journal_blocks + files) break;
    if (xfs) {
      if (!fs::log_head(j, head)) {
        r.outcome = TurnoverOutcome::kFailed;
        r.err = EIO;
        return r;
      }
      // A little more than the whole log, so that the block the head stood
      // on at the start is written too.
      if (head >= head_at_start + log_bb + log_bb / 64) break;
      // A log that does not move any more cannot be turned over.
      if (head == head_at_start && ++idle > 8) {
        r.outcome = TurnoverOutcome::kFailed;
        r.err = EIO;
        return r;
      }
    }
    if (run.stopped()) {
      r.outcome = TurnoverOutcome::kStopped;
      return r;
    }
    for (fs::Fd& f : fds) {
      fresh_value();
      if ((err = fs::put_stream(f.get(), kAttribute, value.data(), value.size() * sizeof(uint64_t))) != 0) break;
    }
    if (err == 0) err = fs::sync_volume(own.dir.get());
    if (err != 0) {
      r.outcome = TurnoverOutcome::kFailed;
      r.err = err;
      return r;
    }
    r.blocks_logged += xfs ? (head - head_at_start) * 512 / j.block_size : files;
  }
  r.outcome = TurnoverOutcome::kDone;
  return r;
}

void report_name_residue(EraseRun& run) {
  for (const std::string& folder : run.name_residue_folders) {
    ++run.copies_may_remain;
    run.log_warning(wipe_text("WIPE_NAMESREMAIN") + folder);
  }
}

void turn_over_journals(EraseRun& run, TempRecords* records) {
  for (const auto& [volume, folder] : run.journaled_volumes) {
    if (run.stopped()) return;
    const TurnoverResult r = turn_over_journal(run, volume, records, folder);
    switch (r.outcome) {
      case TurnoverOutcome::kDone:
        run.log_item(wipe_text("WIPE_JOURNALTURNED") + volume + " (" + std::to_string(r.journal_bytes >> 20) + " MiB)");
        break;
      case TurnoverOutcome::kNoJournal:
      case TurnoverOutcome::kStopped:
        break;
      case TurnoverOutcome::kExternal:
        ++run.copies_may_remain;
        run.log_warning(wipe_text("WIPE_JOURNALEXTERNAL") + volume);
        break;
      case TurnoverOutcome::kFailed:
        ++run.copies_may_remain;
        run.log_warning(wipe_text("WIPE_JOURNALFAILED") + volume + ": " + wipe_reason(-1, r.err));
        break;
    }
  }
}

}  // namespace vp
