// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Line-by-line appends to a text file that other programs may read while it
// grows (erase log, status file). Each call opens, writes and closes, so a
// crash loses at most the line being written.
//
// The file is never truncated or replaced: an existing file is only ever
// appended to, and a file is created only where none exists. A link in the
// last component is refused rather than followed, so a planted link cannot
// make a privileged run append to another file.
#include <string>
#include <string_view>

namespace vp {

// Appends bytes in one write. When the file does not exist, creates the
// missing parent folders and then the file itself (exclusively). Returns 0
// or the system's error number; anything but a regular file is EINVAL, and
// so is a path holding a zero byte (for these three functions alike).
int append_to_file(const std::string& path, std::string_view bytes);

// Removes the file when it is a regular file or a link (the link itself);
// 0 also when nothing is there. Folders, devices and the like are left
// alone: EISDIR / EINVAL.
int remove_regular_file(const std::string& path);

// Makes `folder` and the folders above it that are missing (a folder made
// here gets `mode`, less the umask); 0 also when it is there already,
// ENOTDIR where a file stands in the way.
int make_folders(const std::string& folder, unsigned mode = 0777);

// Sets the access bits of what `path` names (a link is followed, as
// chmod(1) does).
int change_mode(const std::string& path, unsigned mode);

// True when the path names something (a link counts, even a dangling one).
bool path_exists(const std::string& path);

// "<system message>" for an error number, as the system words it.
std::string system_message(int error);

}  // namespace vp
