// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/json_text.h"

#include <cstdio>

namespace vp {

namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when there is none.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  // The lead byte gives the length: 0xxxxxxx is 1 byte, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
  // continuation byte or 0xf8 and above cannot start a sequence.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((at(i + k) & 0xc0) != 0x80) return 0;
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (n == 2 && c < 0xc2) return 0;
  // After 0xe0 the second byte must be at least 0xa0 to avoid an overlong form; after 0xed it must
  // stay below 0xa0, which keeps out U+D800 to U+DFFF.
  if (n == 3 && ((c == 0xe0 && at(i + 1) < 0xa0) || (c == 0xed && at(i + 1) >= 0xa0))) return 0;
  // 0xf0 needs a second byte of at least 0x90, and 0xf4 one below 0x90, so nothing past U+10FFFF
  // passes.
  if (n == 4 && ((c == 0xf0 && at(i + 1) < 0x90) || c > 0xf4 || (c == 0xf4 && at(i + 1) >= 0x90))) return 0;
  return n;
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = utf8_length(s, i);
    // Each byte that starts no valid sequence is replaced on its own and the scan moves on one
    // byte, so the bytes after it may still form valid characters.
    if (n == 0) {
      out += "\xef\xbf\xbd";
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(s.substr(i, n));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
    i += n;
  }
  out += '"';
}

}  // namespace vp
