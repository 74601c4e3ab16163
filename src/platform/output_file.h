// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files the programs write for a person to read: reports, certificates,
// logs, lists. Such a file is only ever a regular file. A device node, a
// FIFO or a socket at the name is refused (a report must never land on a
// disk, nor a run hang on a pipe nobody reads), and so is a link in the last
// component, which is never followed. Callers check the name before the work
// starts, so that a refused name is said while nothing has been done yet;
// the writers below check again and never write through anything.
#include <string>
#include <string_view>

namespace vp {

// 0 when `path` can take an output file: nothing is there, or a regular
// file this account may replace. Else why not:
//   ELOOP   a symbolic link in the last component,
//   EISDIR  a folder,
//   EINVAL  a device, FIFO or socket (or a path holding a zero byte),
//   EPERM   a file another account owns (or one with other names) in a
//           folder others may write to, as a planted one in /tmp would be,
//   or the system's error for a folder on the way that cannot be used.
int check_output_file(const std::string& path);

// Replaces (or creates) the whole file through the durable writer, after
// the same check. Returns 0 or the error number.
int write_output_file(const std::string& path, std::string_view bytes, unsigned new_mode = 0600);

// Appends to the file (creating it, and missing folders, when absent),
// after the same check. Returns 0 or the error number.
int append_output_file(const std::string& path, std::string_view bytes);

}  // namespace vp
