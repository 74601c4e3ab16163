// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/trash.h"

#include "platform/fs_trash.h"

namespace vp {

// One discovery for both sides: the bins this program puts items into are
// the bins it empties, by the same freedesktop rules.
std::vector<std::string> recycle_bin_folders() { return fs::existing_trash_folders(); }

}  // namespace vp
