// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a Recycle Bin index and as a $I file: the readers end,
// keep only whole records, write back exactly what they read, and never
// build a recycled name that could leave the bin folder.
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  vp::helper::Info2File f;
  if (vp::helper::read_info2(bytes, f)) {
    const size_t whole = (size - vp::helper::kInfo2HeaderSize) / static_cast<size_t>(f.record_size);
    check(f.records.size() == whole);
    const std::string back = vp::helper::write_info2(f);
    check(back == bytes.substr(0, back.size()));
    for (const auto& r : f.records) {
      check(r.original_path.size() <= vp::helper::kInfo2PathField);
      auto name = vp::helper::recycled_name(r);
      if (name) {
        check(name->find('/') == std::string::npos && name->find('\0') == std::string::npos);
        check(*name != "." && *name != ".." && name->size() <= 255);
      }
      vp::helper::whole_days_since(r.deleted, 0);
    }
  }
  vp::helper::dollar_i_deletion(bytes);
  vp::helper::trashinfo_deletion(bytes);
  return 0;
}
