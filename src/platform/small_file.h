// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole small files read into memory (shipped data such as the language
// file), with a size cap so that a file that is not what it should be cannot
// make the program read without end.
#include <cstddef>
#include <string>

namespace vp {

// Reads the regular file at `path` (links followed: shipped data may be a
// link into a package's folder) into `out`. Returns 0 or the system's error
// number: ENOENT / ENOTDIR when it does not exist, EISDIR for a folder,
// ENODEV for anything else that is not a regular file (a FIFO is never
// waited on), EFBIG when it holds more than `limit` bytes. On an error `out`
// is empty.
int read_small_file(const std::string& path, std::size_t limit, std::string& out);

// True for the error numbers of read_small_file that mean "there is no such
// file", as opposed to one that exists and could not be read.
bool is_missing_file_error(int err);

}  // namespace vp
