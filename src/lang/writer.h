// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces of the script writer that job builders and tests use directly. The
// program and option writers themselves are members of Program.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

// The lines of a DATA block holding `value` (without the "DATA"/"END" lines
// and without their three-blank indentation): printable runs as string
// constants, other bytes as two hex digits, a line ends once it reaches 80
// characters.
std::vector<std::string> data_block_lines(std::string_view value);

// The text after "USERTARGET " for a user target of `type` (1..11) with its
// arguments (none for EMPTYRECYCLEBIN, two for FILES, SUBFILES, REGVALUE, one
// otherwise), every argument written by quote_user_path. Throws
// ScriptTextError for an argument that cannot be written safely and
// std::invalid_argument for a wrong type or argument count.
std::string user_target_text(int32_t type, const std::vector<std::string>& args);

// Throws ScriptTextError(kLineBreak) when `text` holds CR or LF: for values
// written without quotes.
void check_one_line(std::string_view text);

}  // namespace vp
