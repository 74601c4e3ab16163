// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/console_text.h"

#include <clocale>
#include <cwchar>
#include <locale.h>

#include <cstdio>
#include <vector>

#include "exec/run_texts.h"

namespace vp {
namespace {

// One decoded character: its code point (or -1 for a byte that starts no
// valid sequence) and the bytes it takes.
struct Decoded {
  // A bare `return {}` yields code -1 with length 1, so the caller shows one '?' and moves on by a
  // single byte; a bad lead byte never swallows the bytes after it.
  int32_t code = -1;
  size_t length = 1;
};

// Decodes the UTF-8 sequence that starts at byte i, which must be below s.size(). Lead bytes C0,
// C1 and F5 to FF are refused at once; C0 and C1 could only start an overlong two-byte form.
// Example: E2 82 AC gives n = 3, then code 0x2, 0x82 and finally 0x20AC, with length 3.
Decoded decode(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return {c, 1};
  size_t n = 0;
  int32_t code = 0;
  if (c >= 0xC2 && c <= 0xDF) n = 2, code = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, code = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, code = c & 0x07;
  else return {};
  // A sequence cut off by the end of the string counts as one bad byte rather than being read past
  // the end.
  if (i + n > s.size()) return {};
  for (size_t k = 1; k < n; ++k) {
    // Each following byte must have the form 10xxxxxx. Any other byte makes the lead byte invalid,
    // and the next call starts again at the byte after the lead.
    if ((b(i + k) & 0xC0) != 0x80) return {};
    code = (code << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not characters.
  if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return {};
  return {code, n};
}

// Width by the C.UTF-8 tables whatever the process's locale is, since the
// program never sets one; 1 where the tables do not know the character.
int char_width(int32_t code) {
  // The locale is made once, on the first call, and kept for the process. If C.UTF-8 is missing it
  // stays null, and every non-ASCII character then counts as one column.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (code < 0x80) return 1;
  if (utf8 == static_cast<locale_t>(nullptr)) return 1;
  // uselocale switches only the calling thread, and the old locale is put back at once, so the
  // rest of the thread keeps its own.
  const locale_t old = uselocale(utf8);
  const int w = ::wcwidth(static_cast<wchar_t>(code));
  uselocale(old);
  // wcwidth gives -1 for characters it does not know or cannot print; those count as 1, so a width
  // is never negative.
  return w < 0 ? 1 : w;
}

// These are the C0 controls, DEL and U+0080 to U+009F. The last range arrives here only as
// two-byte UTF-8, because a lone byte 0x80 to 0x9F already fails to decode.
bool is_control(int32_t code) { return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0); }

}  // namespace

// Each valid character keeps its original bytes. Each control character becomes one '?', and so
// does each undecodable byte, so a truncated two-byte sequence at the end becomes two '?'.
std::string terminal_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    if (d.code < 0 || is_control(d.code)) out += '?';
    else out.append(text.substr(i, d.length));
    i += d.length;
  }
  return out;
}

size_t display_width(std::string_view text) {
  // Measuring the safe text means every byte decodes and each '?' counts as one column, matching
  // what is actually printed.
  const std::string safe = terminal_safe(text);
  size_t width = 0;
  for (size_t i = 0; i < safe.size();) {
    const Decoded d = decode(safe, i);
    width += static_cast<size_t>(char_width(d.code));
    i += d.length;
  }
  return width;
}

std::string fit_columns(std::string_view text, size_t columns, bool keep_end) {
  const std::string safe = terminal_safe(text);
  if (display_width(safe) <= columns) return safe;
  // The dots are added only with keep_end and more than three columns; with three or fewer the end
  // is cut without a mark. Example: 10 columns with keep_end leave 7 for the tail after "...".
  const bool dots = keep_end && columns > 3;
  const size_t room = dots ? columns - 3 : columns;
  if (!keep_end) {
    std::string out;
    size_t used = 0;
    for (size_t i = 0; i < safe.size();) {
      const Decoded d = decode(safe, i);
      const size_t w = static_cast<size_t>(char_width(d.code));
      // The loop stops at the first character that does not fit. A two-column character at the
      // edge is dropped whole, so the result may be one column short.
      if (used + w > room) break;
      out.append(safe, i, d.length);
      used += w;
      i += d.length;
    }
    return out;
  }
  // From the end: collect the starts of characters, then take as many of
  // the last ones as fit.
  std::vector<size_t> starts;
  // The starts of characters are collected first, because a UTF-8 string cannot be stepped
  // backwards with decode alone.
  for (size_t i = 0; i < safe.size();) {
    starts.push_back(i);
    i += decode(safe, i).length;
  }
  size_t used = 0;
  size_t from = safe.size();
  // The loop walks from the last character back, and `k-- > 0` lets the unsigned index reach 0
  // without wrapping. Example: "abcdef" in 5 columns leaves room 2, which gives "...ef".
  for (size_t k = starts.size(); k-- > 0;) {
    const size_t w = static_cast<size_t>(char_width(decode(safe, starts[k]).code));
    if (used + w > room) break;
    used += w;
    from = starts[k];
  }
  return (dots ? "..." : "") + safe.substr(from);
}

std::string byte_size_text(uint64_t bytes) {
  static const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
  // Below 1024 the exact count is shown. Larger values are divided by 1024 until they drop under
  // 1024 or reach PiB, so 1536 gives "1.5 KiB".
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double v = static_cast<double>(bytes);
  size_t u = 0;
  // Division stops at the last unit, so larger values stay in PiB with a larger number.
  while (v >= 1024.0 && u + 1 < sizeof units / sizeof units[0]) {
    v /= 1024.0;
    ++u;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %s", v, units[u]);
  return buf;
}

std::string duration_text(int64_t ms) {
  if (ms < 0) ms = 0;
  char buf[32];
  // Below ten seconds one decimal is kept, so 400 ms gives "0.4 s". Above that, seconds are
  // truncated: 65 400 ms gives "1m 05s" and 7 260 000 ms gives "2h 01m".
  if (ms < 10000) {
    std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(ms) / 1000.0);
  } else {
    const int64_t s = ms / 1000;
    if (s < 60) std::snprintf(buf, sizeof buf, "%lld s", static_cast<long long>(s));
    else if (s < 3600) std::snprintf(buf, sizeof buf, "%lldm %02llds", static_cast<long long>(s / 60),
                                     static_cast<long long>(s % 60));
    else std::snprintf(buf, sizeof buf, "%lldh %02lldm", static_cast<long long>(s / 3600),
                       static_cast<long long>(s / 60 % 60));
  }
  return buf;
}

std::string summary_line(uint64_t items_erased, uint64_t items_not_erased, uint64_t bytes, int64_t ms) {
  const std::string values[] = {std::to_string(items_erased), std::to_string(items_not_erased), byte_size_text(bytes),
                                duration_text(ms)};
  // The pattern comes from the run texts, so the text decides where each value goes: %1 is erased,
  // %2 not erased, %3 the size and %4 the duration.
  const std::string pattern = run_text("CONSOLE_SUMMARY");
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Only %1 to %4 are replaced. Any other '%', including a trailing one, is copied as it is, and
    // a value may appear more than once.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '4') {
      out += values[pattern[i + 1] - '1'];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace vp
