// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/checklist_value.h"

#include "helperlib/string_functions.h"

namespace vp::helper {

// Splits at each zero byte. A final zero byte adds no empty item because the loop ends when
// nothing is left, but two zero bytes in a row give an empty item.
std::vector<ChecklistItem> read_checklist_value(std::string_view value) {
  std::vector<ChecklistItem> out;
  std::string_view rest = value;
  while (!rest.empty()) {
    size_t z = rest.find('\0');
    std::string_view item = z == std::string_view::npos ? rest : rest.substr(0, z);
    const unsigned flags = chk_flags(item);
    out.push_back(ChecklistItem{chk_text(item), (flags & kChkChecked) != 0, (flags & kChkSelected) != 0});
    if (z == std::string_view::npos) break;
    rest.remove_prefix(z + 1);
  }
  return out;
}

std::string write_checklist_value(const std::vector<ChecklistItem>& items) {
  std::string out;
  for (const auto& i : items) {
    // Selected and checked gives 2 + 1 = 3; with neither, the sum is zero and no byte is written.
    const char flag = static_cast<char>((i.selected ? kChkSelected : 0) + (i.checked ? kChkChecked : 0));
    if (flag) out += flag;
    out += i.text;
    out += '\0';
  }
  return out;
}

}  // namespace vp::helper
