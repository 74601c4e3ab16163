// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What keeps a file from being overwritten on this system besides access
// rights: the owner's protection flags (chattr +i / +a), and another process
// holding the file open for writing.
#include <string>

namespace vp::fs {

struct ProtectionFlags {
  bool immutable = false;    // FS_IMMUTABLE_FL
  bool append_only = false;  // FS_APPEND_FL
  bool any() const { return immutable || append_only; }
};

// The flags of `name` in `dir` (not following a link); none where the file
// system keeps no such flags or the item cannot be opened.
ProtectionFlags protection_of(int dir, const std::string& name);
ProtectionFlags protection_of_fd(int fd);

// True when another process holds the file open for writing: a read lease
// cannot be had then. `fd` must be open read-only; the lease is given back
// at once. False where the file system grants no leases (nothing known).
bool open_for_writing_elsewhere(int fd);

}  // namespace vp::fs
