// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text for a terminal: cut by display columns (wide characters take two),
// never inside a UTF-8 sequence, with control characters shown as "?" so
// that a file name cannot move the cursor or change the terminal's state.
#include <cstdint>
#include <string>
#include <string_view>

namespace vp {

// Columns `text` takes on a terminal, after terminal_safe().
size_t display_width(std::string_view text);

// Control characters and bytes that are not UTF-8 become "?".
std::string terminal_safe(std::string_view text);

// At most `columns` columns of `text` (made terminal-safe): the start, or
// with `keep_end` "..." and the end (the end of a path says most about it).
std::string fit_columns(std::string_view text, size_t columns, bool keep_end = false);

// "850 B", "12.3 KiB", "4.0 GiB".
std::string byte_size_text(uint64_t bytes);
// "0.4 s", "12 s", "3m 05s", "2h 10m".
std::string duration_text(int64_t ms);

// The line that ends a run on a terminal.
std::string summary_line(uint64_t items_erased, uint64_t items_not_erased, uint64_t bytes, int64_t ms);

}  // namespace vp
