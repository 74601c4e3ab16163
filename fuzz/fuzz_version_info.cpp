// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a program file: the version reader ends without
// reading outside the bytes, and its list has the fixed items, then the
// strings of one language or none.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "helperlib/traces/version_info.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const auto v = vp::helper::read_version_info(file);
  if (v) {
    const std::string list = vp::helper::version_info_list(*v);
    const auto items = std::count(list.begin(), list.end(), '\0');
    check(items == (v->has_strings ? 17 : 4));
  }
  return 0;
}
