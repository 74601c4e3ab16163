// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON text for the results the programs write for other programs.
#include <string>
#include <string_view>

namespace vp {

// Appends `s` as a JSON string: quotes, backslashes and control bytes
// escaped. A file name or a typed text need not be UTF-8; JSON must be: a
// byte that is not part of valid UTF-8 becomes U+FFFD, so the document
// always parses.
void append_json_string(std::string& out, std::string_view s);

}  // namespace vp
