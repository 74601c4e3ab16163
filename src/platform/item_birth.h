// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When an item was made, as the file system keeps it (statx birth time).
// Inode numbers are handed out again once an item is deleted; the birth
// time tells a new item under a reused number from the one remembered.
#include <cstdint>
#include <string>

namespace vp::fs {

// Birth time of the item `name` in `dir` (never following a link), in
// nanoseconds since the epoch; 0 where the file system does not keep it.
uint64_t birth_time_at(int dir, const std::string& name);

}  // namespace vp::fs
