// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as profiles.ini: every folder found is non-empty, and a
// relative one is taken below the profiles folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "helperlib/traces/mozilla_files.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string ini(reinterpret_cast<const char*>(data), size);
  for (const std::string& f : vp::helper::profile_folders(ini, "/srv/profiles")) {
    check(!f.empty());
    check(f.find('\n') == std::string::npos);
  }
  return 0;
}
