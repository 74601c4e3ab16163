// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Folder walks without recursion and without following anything: each
// level is one frame holding the folder's descriptor and its listing, every
// child is opened relative to its parent's descriptor, links are never
// entered, and a folder on another mount than the walk's root is not
// entered either.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs_handle.h"
#include "platform/fs_volume.h"

namespace vp {

struct WalkFrame {
  fs::Fd dir;
  std::string path;   // without a trailing "/" (except the root folder)
  std::string name;   // entry name in the parent frame
  std::vector<fs::DirEntry> entries;
  size_t next = 0;
  int list_error = 0;
  uint64_t mount_id = 0;
  uint64_t device = 0;
  fs::FsKind fs_kind = fs::FsKind::kOther;
  bool top = false;
  bool failed = false;    // something inside was not erased
  bool filtered = false;  // something inside is kept on purpose
  // Subfolders walked to the end and still open, waiting to be removed
  // together (see write_out_emptied in file_mngr.h).
  std::vector<WalkFrame> emptied;
};

// The folder named by a full path. The last component is not followed.
int open_root_frame(const std::string& path, WalkFrame& out);

// A target named by the job, resolved once: the descriptor of its folder
// (links on the way followed only when they are the user's own or root's)
// and what its entry there is, seen without following.
struct NamedItem {
  fs::Fd parent;
  std::string last;
  fs::ItemInfo parent_info;
  fs::ItemInfo info;      // the entry itself; kind kMissing when it is not there
  int item_error = 0;     // why the entry could not be looked at (ENOENT: not there)
  std::string foreign_link;  // set with EPERM: the link of another user on the path
};
int resolve_named(const std::string& path, NamedItem& out);
// The named folder as the root frame of a walk, opened from its parent's
// descriptor without following. It may be a mount point itself: the target
// names it.
int open_named_frame(const NamedItem& item, const std::string& path, WalkFrame& out);
// Child folder `name` of `parent`. EXDEV when it lies on another mount,
// ELOOP / ENOTDIR when it is a link or no folder any more.
int open_child_frame(const WalkFrame& parent, const std::string& name, WalkFrame& out);

// Kind of a listed entry, asking the file system when the listing did not say.
fs::ItemKind entry_kind(const WalkFrame& frame, const fs::DirEntry& e);

// folder + "/" + name, with "/" itself handled.
std::string join_path(const std::string& folder, const std::string& name);
// Path without trailing "/" (the root stays "/").
std::string trim_path(const std::string& path);

}  // namespace vp
