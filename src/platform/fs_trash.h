// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moving an item into the freedesktop.org Trash of its volume, with its
// .trashinfo record, so that it can be restored from there.
#include <string>
#include <vector>

namespace vp::fs {

// Moves `name` in the open folder `dir` (full path `path`) into the Trash
// on the same volume: the user's own ($XDG_DATA_HOME/Trash) when it lies
// there, else $topdir/.Trash/<uid> (when $topdir/.Trash is a sticky folder)
// or $topdir/.Trash-<uid>, made when missing. Never replaces anything there.
int move_to_trash(int dir, const std::string& name, const std::string& path);

// The bins of this user that exist, each once: the user's own
// ($XDG_DATA_HOME/Trash, default ~/.local/share/Trash), and at the top T of
// every mounted volume T/.Trash/<uid> (only where T/.Trash is a real, sticky
// folder) and T/.Trash-<uid>. A volume's bin counts only as a real folder
// (never a link) owned by this user: a bin another user made or planted is
// never emptied. `mount_points` defaults to the mounted volumes.
std::vector<std::string> existing_trash_folders(const std::vector<std::string>* mount_points = nullptr);

// The .trashinfo text for an item (exposed for tests).
std::string trash_info_text(const std::string& path, long long unix_time);

}  // namespace vp::fs
