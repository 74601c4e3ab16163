// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Renaming a file inside one folder on file systems that offer neither a
// no-replace rename nor hard links (FAT through FUSE).
#include <string>

namespace vp::fs {

// As rename_no_replace; where that is not supported (ENOTSUP), the new name
// is first taken by an empty file of our own (created exclusively, so an
// existing name gives EEXIST), which the rename then replaces. Files only.
int rename_file_no_replace(int dir, const std::string& from, const std::string& to);

}  // namespace vp::fs
