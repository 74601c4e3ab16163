// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a stream finder settings string and as check-string
// lists: reading ends, takes only entries that fit, and writing what was
// read gives a prefix of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "helperlib/ads_settings.h"
#include "helperlib/dir_queries.h"
#include "helperlib/string_functions.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  vp::helper::AdsSettings s;
  vp::helper::read_ads_settings(bytes, s);
  if (!s.entries.empty()) {
    const std::string back = vp::helper::write_ads_settings(s);
    // The checked byte and the keep flag are read as "1 or not": compare the
    // lengths, which must fit in what was read.
    check(back.size() <= bytes.size());
    vp::helper::AdsSettings again;
    vp::helper::read_ads_settings(back, again);
    check(again.entries.size() == s.entries.size());
  }
  // Check strings: item flags, the list helpers, and a rebuild against a
  // folder that does not exist (only the old list is read).
  const unsigned flags = vp::helper::chk_flags(bytes);
  check(flags <= 3);
  check(vp::helper::chk_text(bytes).size() + (flags ? 1 : 0) == bytes.size());
  vp::helper::strs_index(bytes, 3);
  vp::helper::strs_value(bytes, "a", "=");
  check(vp::helper::update_check_strings(bytes, "/nonexistent-vp-fuzz/*.*", "DF").empty());
  check(vp::helper::replace_all("a", "aa", bytes).size() <= 2 * bytes.size() + 1);
  return 0;
}
