// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/free_space_holder.h"

#include <algorithm>
#include <cerrno>

#include "platform/fill_file.h"
#include "platform/paths.h"
#include "platform/volume.h"
#include "wipe/random.h"
#include "wipe/temp_names.h"
#include "wipe/temp_records.h"

namespace vp {

namespace {

constexpr int kRedraws = 64;
constexpr uint64_t kMinStep = 512;
constexpr size_t kZeroChunk = 1 << 20;
// A volume that keeps offering room never makes this loop endless.
constexpr int kMaxRounds = 4096;

RandomBelow draw_from(EraseRun& run) {
  StandardGenerator* g = run.rng ? run.rng : &standard_generator();
  return [g](uint32_t bound) { return g->below(bound); };
}

uint64_t fillable(int fd) {
  fs::VolumeSpace s;
  if (fs::volume_space(fd, s) != 0) return 0;
  return fs::fillable_bytes(s, fs::may_use_reserve());
}

bool no_room(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

}  // namespace

void SpaceHolder::use_folder(int dir, const std::string& path) {
  fs::ItemInfo info;
  if (fs::info_of(dir, info) != 0) return;
  if (folder_.valid() && info.device == device_) return;
  release();
  if (fs::duplicate(dir, folder_) != 0) return;
  folder_path_ = path;
  device_ = info.device;
}

bool SpaceHolder::use_new_folder_in(const std::string& parent) {
  fs::Fd pdir;
  if (fs::open_folder(paths::without_trailing_separator(parent), pdir) != 0) return false;
  fs::ItemInfo info;
  if (fs::info_of(pdir.get(), info) != 0) return false;
  if (folder_.valid() && info.device == device_) return true;
  release();
  for (int i = 0; i < kRedraws; ++i) {
    std::string name = make_fill_folder_name(draw_from(run_));
    // Recorded before it exists, so that a kill at any later moment leaves
    // nothing the next start does not know of.
    if (records_) records_->record_place(TempPlace::freechk, paths::join(parent, name), "wip");
    int err = fs::create_fill_folder(pdir.get(), name);
    if (err == EEXIST) continue;
    if (err != 0) return false;
    fs::Fd dir;
    if (fs::open_folder_at(pdir.get(), name, dir) != 0) {
      fs::remove_folder_at(pdir.get(), name);
      return false;
    }
    folder_ = std::move(dir);
    folder_path_ = paths::join(parent, name);
    own_parent_ = std::move(pdir);
    own_name_ = name;
    device_ = info.device;
    return true;
  }
  return false;
}

bool SpaceHolder::new_holder() {
  for (int i = 0; i < kRedraws; ++i) {
    std::string name = make_temp_name("wip", draw_from(run_));
    if (records_) records_->record_place(TempPlace::freechk, folder_path_, "wip");
    Holder h;
    int err = fs::create_fill_file(folder_.get(), name, h.fd);
    if (err == EEXIST) continue;
    if (no_room(err)) refused_ = true;  // not even a file can be made
    if (err != 0) return false;
    fs::no_compression(h.fd.get());
    h.name = std::move(name);
    holders_.push_back(std::move(h));
    return true;
  }
  return false;
}

uint64_t SpaceHolder::grow(Holder& h, uint64_t length) {
  int err = fs::allocate(h.fd.get(), h.size, length);
  if (err == 0) {
    h.size += length;
    return length;
  }
  if (no_room(err)) {
    refused_ = true;
    return 0;
  }
  // No way to take room without writing here (FUSE file systems): zeros.
  static const std::vector<char> zeros(kZeroChunk, 0);
  uint64_t added = 0;
  while (added < length) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(kZeroChunk, length - added));
    size_t w = 0;
    err = fs::write_some(h.fd.get(), zeros.data(), n, h.size, w);
    h.size += w;
    added += w;
    if (no_room(err)) refused_ = true;
    if (err != 0) break;
  }
  return added;
}

bool SpaceHolder::take_up() {
  if (!folder_.valid()) return false;
  refused_ = false;
  uint64_t room = fillable(folder_.get());
  for (int round = 0; round < kMaxRounds && room > 0; ++round) {
    if (holders_.empty() || holders_.back().size >= kHolderLimit - 1) {
      if (!new_holder()) break;
    }
    Holder& h = holders_.back();
    const uint64_t want = std::min<uint64_t>(h.size + room, kHolderLimit) - h.size;
    if (grow(h, want) < want) {
      // The volume gives less than it claims: find what it still accepts,
      // halving the step after every refusal.
      for (uint64_t step = want / 2; step >= kMinStep;) {
        if (grow(h, step) < step) step = step / 2 / kMinStep * kMinStep;
      }
      break;
    }
    const uint64_t after = fillable(folder_.get());
    // Nothing freed by a whole round (counters that do not move): stop.
    if (after >= room) break;
    room = after;
  }
  fs::flush_data(holders_.empty() ? folder_.get() : holders_.back().fd.get());
  // A volume that answers "full" is full, whatever its count still shows:
  // xfs keeps a few blocks of every allocation group that no file may take.
  return fillable(folder_.get()) == 0 || refused_;
}

uint64_t SpaceHolder::held_bytes() const {
  uint64_t n = 0;
  for (const auto& h : holders_) n += h.size;
  return n;
}

void SpaceHolder::release() {
  for (auto& h : holders_) {
    fs::cut_to(h.fd.get(), 0);
    h.fd.reset();
    fs::remove_file_at(folder_.get(), h.name);
  }
  holders_.clear();
  folder_.reset();
  if (own_parent_.valid()) {
    fs::remove_folder_at(own_parent_.get(), own_name_);
    own_parent_.reset();
  }
  folder_path_.clear();
  own_name_.clear();
  device_ = 0;
}

}  // namespace vp
