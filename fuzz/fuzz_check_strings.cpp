// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a check-string list (the CHECKLIST component's value,
// CHKSTR_* and STRS_* items): reading and writing back gives the same bytes
// (a missing last zero byte added), one item per zero byte, flags 0 to 3.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "helperlib/checklist_value.h"
#include "helperlib/dir_queries.h"
#include "helperlib/string_functions.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto items = vp::helper::read_checklist_value(bytes);
  size_t zeros = 0;
  for (char c : bytes) zeros += c == '\0';
  const bool ended = bytes.empty() || bytes.back() == '\0';
  check(items.size() == zeros + (ended ? 0 : 1));
  const std::string back = vp::helper::write_checklist_value(items);
  check(back == (ended ? bytes : bytes + '\0'));
  check(vp::helper::read_checklist_value(back).size() == items.size());
  for (const auto& it : items) {
    const std::string item = std::string(it.selected || it.checked ? 1 : 0,
                                         static_cast<char>((it.selected ? 2 : 0) + (it.checked ? 1 : 0))) + it.text;
    check(vp::helper::chk_flags(item) <= 3);
    check(vp::helper::chk_text(item) == it.text);
  }
  vp::helper::strs_index(bytes, 2);
  vp::helper::strs_value(bytes, "a", "=");
  // Against a folder that does not exist only the old list is read.
  check(vp::helper::update_check_strings(bytes, "/nonexistent-vp-fuzz/*.*", "DF").empty());
  return 0;
}
