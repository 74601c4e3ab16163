// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a ".met" method file: the reader must refuse with a
// message it can show or give a well-formed method; a method it accepts
// must fill buffers within its bounds, and written back by the editor's
// writer it must read again as the same passes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/texts.h"
#include "wipe/method.h"
#include "wipe/method_writer.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_well_formed(const vp::method& m) {
  check(m.count >= 1);
  check(m.passes.size() == static_cast<std::size_t>(m.count) + 1);
  check(!m.description.empty());
  check(m.written_pass_count() >= 1 && m.written_pass_count() <= m.count);
  check(!m.is_check_entry(1));
  for (int32_t i = 1; i <= m.count; ++i) {
    const vp::steptype* p = m.pass(i);
    check(p != nullptr);
    if (p->random) {
      check(p->low <= p->high);
    } else {
      check(p->patternlength >= 1);
    }
    if (p->randomchar) {
      check(p->char_bounds.size() == p->patternlength);
      for (std::size_t k = 0; k < p->char_bounds.size(); ++k) {
        const auto [lo, hi] = p->char_bounds[k];
        check(lo <= hi);
        // Drawn bytes stay inside their bounds (complements are inverted).
        if (!p->complement) check(p->pattern[k + 1] >= lo && p->pattern[k + 1] <= hi);
      }
    }
  }
  if (m.shuffle) check(1 <= m.shufflefirst && m.shufflefirst < m.shufflelast && m.shufflelast <= m.count);
}

// Every pass's data: fixed patterns repeat from the first byte, random
// passes stay within their range.
void check_pass_data(vp::method m) {
  std::vector<uint8_t> buf(777);
  m.begin_run(false);
  for (;;) {
    const vp::steptype* p = m.pass(m.current);
    m.fill_buffer(buf.data(), buf.size());
    for (std::size_t k = 0; k < buf.size(); ++k) {
      if (p->random) {
        check(buf[k] >= p->low && buf[k] <= p->high);
      } else {
        check(buf[k] == p->pattern[k % p->patternlength + 1]);
      }
    }
    if (!m.next_pass()) break;
  }
}

void check_round_trip(const vp::method& m) {
  const std::string text = vp::format_method_file(m, vp::MethodHeader{}, "none");
  vp::method back;
  check(!vp::parse_method_text(text, "fuzz.met", back).has_value());
  check(back.count == m.count);
  check(back.name == m.name);
  check(back.description == m.description);
  // The writer keeps every digit of the number.
  check(back.number == m.number);
  check(back.shuffle == m.shuffle);
  if (m.shuffle) check(back.shufflefirst == m.shufflefirst && back.shufflelast == m.shufflelast);
  for (int32_t i = 1; i <= m.count; ++i) {
    const vp::steptype& a = *m.pass(i);
    const vp::steptype& b = *back.pass(i);
    check(m.is_check_entry(i) == back.is_check_entry(i));
    check(a.random == b.random && a.randomchar == b.randomchar && a.complement == b.complement);
    check(a.changedir == b.changedir && a.check == b.check);
    check(a.patternlength == b.patternlength);
    if (a.random) check(a.low == b.low && a.high == b.high);
    if (a.randomchar) {
      // RNDCH bytes (and their complements) are drawn anew on reading.
      check(a.char_bounds == b.char_bounds);
    } else if (!a.random) {
      for (int k = 1; k <= a.patternlength; ++k) {
        const auto at = static_cast<std::size_t>(k);
        check(a.pattern[at] == b.pattern[at]);
      }
    }
  }
  vp::MethodHeader h = vp::parse_method_header(text);
  check(h.security == "Unknown" && h.compressed == "Unknown");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vp::parse_method_header(text);
  vp::method m;
  auto err = vp::parse_method_text(text, "fuzz.met", m);
  if (err) {
    // The refusal names a compiled text and can be shown.
    try {
      vp::silent_default(err->key);
      check(!err->message().empty());
    } catch (const vp::UnknownTextKey&) {
      std::abort();
    }
    return 0;
  }
  check_well_formed(m);
  check_pass_data(m);
  check_round_trip(m);
  return 0;
}
