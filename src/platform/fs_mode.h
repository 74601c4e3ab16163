// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Permission bits of single items: copying them to a new file, and giving
// the owner read and write access to a file of their own.
#include <string>

namespace vp::fs {

// Gives `to` the read, write and execute bits of `from` (never set-id or
// sticky bits: the copy may belong to another user than the original).
int copy_mode(int from, int to);

// Adds the owner's read and write bits to the regular file `name` in `dir`
// when it belongs to the user this process runs as. Never follows a link;
// EPERM for an item of another user, EINVAL for anything but a regular file.
int grant_owner_read_write(int dir, const std::string& name);

}  // namespace vp::fs
