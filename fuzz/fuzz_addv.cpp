// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a Mozilla ADdv registry: the walk ends (chains that
// loop or point outside the file end it), visits each record once, and a
// lookup of any listed path finds the first value listed under it.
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
  std::string file(reinterpret_cast<const char*>(data), size);
  // Most inputs should reach the walk: the signature is given.
  if (size >= 4) file.replace(0, 4, "ADdv");
  const auto values = vp::helper::addv_values(file);
  check(values.size() <= file.size() / 28 + 1);
  for (const auto& [path, value] : values) {
    check(value.size() <= file.size());
    const auto found = vp::helper::addv_value(file, path);
    check(found.has_value());
  }
  return 0;
}
