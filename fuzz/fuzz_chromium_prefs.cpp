// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as Chromium's Preferences: a refused file is handed back
// untouched; an edited one is JSON that the edit reads again and leaves as
// it is, with no site record left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "helperlib/traces/chromium_prefs.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::string bytes = in;
  std::map<std::string, int64_t> removed;
  const vp::helper::PrefsEdit first = vp::helper::forget_site_records(bytes, removed);
  if (first != vp::helper::PrefsEdit::kEdited) {
    check(bytes == in);
    return 0;
  }
  for (const auto& [map, count] : removed) check(count > 0);
  const std::string once = bytes;
  removed.clear();
  check(vp::helper::forget_site_records(bytes, removed) == vp::helper::PrefsEdit::kEdited);
  check(removed.empty());
  check(bytes == once);
  return 0;
}
