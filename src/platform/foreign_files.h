// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the helper library needs to rewrite another program's files and to
// tell whether that program is running: exclusive creation beside the file,
// the old file's rights handed to its replacement, profile locks.
// Functions return 0 or the system's error number.
#include <string>

#include "platform/fs_handle.h"

namespace vp::fs {

// A new regular file `name` in `dir`, created exclusively: an existing name,
// a link included, gives EEXIST and is never written through.
int create_new_file_at(int dir, const std::string& name, unsigned mode, Fd& out);

// Gives the open file `fd` the permission bits of `like` and, where this
// process may (as root), its owner and group: a file of the user rewritten
// by root must stay the user's, or the program it belongs to can no longer
// write it.
int take_rights_of(int fd, const ItemInfo& like);

// Flushes the folder, so that renames in it survive a crash.
int flush_folder(int dir);

// The target of the link `name` in `dir`; EINVAL when it is not a link.
int read_link_at(int dir, const std::string& name, std::string& out);

// Whether another process holds a write lock (fcntl) on the file `name` in
// `dir`, as browsers hold on their profile's lock file. A missing file is
// not held (0, false).
int lock_held_elsewhere(int dir, const std::string& name, bool& held);

}  // namespace vp::fs

namespace vp {

// Whether a process with this id runs on this machine.
bool process_running(long pid);

// The name of this machine, as lock files record it.
std::string machine_name();

// The login name of the user this process runs as; empty when the user
// database does not know it.
std::string current_user_name();

}  // namespace vp
