// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a $I file of the newer Windows bin: the reader takes a
// deletion time only from a version 1 file of full size or a version 2 file
// whose name length fits in what is there, and the time it gives is the
// one stored at offset 16.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "helperlib/info2.h"
#include "helperlib/recycle_bins.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
uint64_t le(const std::string& b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto when = vp::helper::dollar_i_deletion(bytes);
  if (!when) return 0;
  check(size >= 24);
  const uint64_t version = le(bytes, 0, 8);
  check(version == 1 || version == 2);
  if (version == 1) check(size >= 24 + 520);
  if (version == 2) {
    check(size >= 28);
    const uint64_t chars = le(bytes, 24, 4);
    check(chars > 0 && chars <= 32768 && size - 28 >= chars * 2);
  }
  check(*when == le(bytes, 16, 8));
  // Any stored time gives an age or none, never a crash.
  vp::helper::whole_days_since(*when, 0);
  vp::helper::filetime_seconds(*when);
  return 0;
}
