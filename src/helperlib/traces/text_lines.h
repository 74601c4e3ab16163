// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lines of text files that programs keep (shell and tool histories,
// configuration files): finding the first line that holds a text, and the
// rules by which a rewrite drops lines.
#include <string>
#include <string_view>

#include "helperlib/traces/backup_rewrite.h"

namespace vp::helper {

// The first line of the file that contains `text` (letter case as written),
// without its line end; empty when none does or the file cannot be read.
std::string read_text_line(const std::string& path, std::string_view text);

// Drops every line that contains `text`; an empty text is in every line.
KeepLine drop_lines_containing(std::string text);

// Drops the blocks that run from a line beginning with `start` to one
// beginning with `end` (lines and markers compared trimmed and upper-cased);
// the marker lines themselves only when the flags say so. A block still open
// at the end of the file runs to its end.
KeepLine drop_blocks_between(std::string start, std::string end, bool drop_start, bool drop_end);

// "/folder/name" split at its last separator; false for a path that names
// no file below an absolute folder.
bool split_file_path(const std::string& path, std::string& folder, std::string& name);

}  // namespace vp::helper
