// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folder a write goes into, reached so that nobody else can steer it.
// A program run by root over another account's home (the Privacy Guard, the
// helper library rewriting that account's files, the autostart entry under
// its configuration folder) must not be led by that account's links into
// folders the account could not write itself: a link `~/.config` pointing at
// /etc would make root rewrite, back up or create files there.
//
// The rule, the same as the wipe engine's walk: the path is resolved
// component by component from "/" (or the current folder), each folder
// opened without following a link. A link on the way is followed only when
//  - it belongs to the user this process runs as, or to root (a link of
//    another account may have been put there to lead the write elsewhere),
//  - and, when it lies in a folder of another account (neither this user
//    nor root), the folder the write lands in belongs to that account:
//    whoever owns the folder holding a link can replace it with any link of
//    theirs, so following it may only lead where they could write anyway.
// Functions return 0 or the system's error number; a refused link is EPERM
// with the details in WriteRefusal.
#include <cstdint>
#include <string>

#include "platform/fs_handle.h"

namespace vp::fs {

struct WriteRefusal {
  std::string link;           // the link that was not followed (as walked)
  uint32_t link_owner = 0;
  std::string folder;         // the folder the write would have gone into
  uint32_t folder_owner = 0;  // its owner
  uint32_t home_owner = 0;    // the owner of the folder holding the link
  bool foreign_link = false;  // true: the link's owner; false: the landing folder's
};

struct WriteWalk {
  // Folders that do not exist are made on the way (mode 0700), each
  // through the folder descriptor above it.
  bool make_missing = false;
  // When the folder named last is itself a link: followed under the rule
  // above, or refused (ELOOP) where the caller names a folder of another
  // program that must be the folder itself (a profile, a bin).
  bool follow_last = true;
};

// The folder `path` (absolute, or relative to the current folder), opened
// for reading its entries and for the *_at calls that write into it.
int open_write_folder(const std::string& path, Fd& out, WriteRefusal* why = nullptr, WriteWalk how = {});

// The folder that holds the item `path` names, opened as above, and the
// item's last component, which the caller opens without following.
int open_write_parent(const std::string& path, Fd& out, std::string& last, WriteRefusal* why = nullptr);

}  // namespace vp::fs
