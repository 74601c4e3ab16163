// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Takes up the last free space of a volume without writing it, so that the
// directory-entry and record wipes run on a volume that cannot give a folder
// one more block. Space holders are own-named files ("wip") in an own fill
// folder; they are recorded so that a crash leaves nothing behind for long.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs_handle.h"
#include "wipe/erase_run.h"

namespace vp {

class TempRecords;

class SpaceHolder {
 public:
  SpaceHolder(EraseRun& run, TempRecords* records) : run_(run), records_(records) {}
  ~SpaceHolder() { release(); }
  SpaceHolder(const SpaceHolder&) = delete;
  SpaceHolder& operator=(const SpaceHolder&) = delete;

  // Holds space in the existing own folder `dir` (a duplicate of the
  // descriptor is kept); a folder given earlier on another volume is
  // released first.
  void use_folder(int dir, const std::string& path);
  // Creates an own folder "Erase<3 hex>.tmp" in `parent` and holds space
  // there; it is removed again on release. False when it cannot be made.
  bool use_new_folder_in(const std::string& parent);
  bool attached() const { return folder_.valid(); }
  uint64_t device() const { return device_; }

  // Fills the volume's remaining room with space holders. True when this
  // process can take no further byte afterwards: the count says so, or the
  // volume refused more for want of room.
  bool take_up();
  // Truncates, closes and deletes every space holder (and the own folder).
  void release();

  uint64_t held_bytes() const;

  // Upper bound of one space holder, as for fill files.
  static constexpr uint64_t kHolderLimit = uint64_t{1} << 30;

 private:
  struct Holder {
    fs::Fd fd;
    std::string name;
    uint64_t size = 0;
  };
  bool new_holder();
  uint64_t grow(Holder& h, uint64_t length);

  EraseRun& run_;
  TempRecords* records_;
  fs::Fd folder_;
  std::string folder_path_;
  fs::Fd own_parent_;  // set when the folder is ours to remove
  std::string own_name_;
  uint64_t device_ = 0;
  std::vector<Holder> holders_;
  bool refused_ = false;  // the last take_up met a volume that refused more for want of room
};

}  // namespace vp
