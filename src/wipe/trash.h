// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Recycle Bins of this system: the user's own Trash and the Trash
// folders at the top of every mounted volume.
#include <string>
#include <vector>

namespace vp {

// Existing bins (each holding files/ and info/) of this user, as
// fs::existing_trash_folders finds them.
std::vector<std::string> recycle_bin_folders();

}  // namespace vp
