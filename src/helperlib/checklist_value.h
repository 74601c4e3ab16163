// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The value of the checklist component as the list it shows: items with a
// checked and a selected state, read from and written to a check-string
// list (an item's flag byte: 1 checked, 2 selected, 3 both; none when
// neither). The window that shows it holds one of these.
#include <string>
#include <string_view>
#include <vector>

namespace vp::helper {

struct ChecklistItem {
  std::string text;
  bool checked = false;
  bool selected = false;
};

// Each item of the list, its flag byte removed (an item whose first byte is
// 1, 2 or 3); the last item may lack its zero byte.
std::vector<ChecklistItem> read_checklist_value(std::string_view value);
// Flag byte (2 when selected, + 1 when checked) when not zero, the text, a
// zero byte.
std::string write_checklist_value(const std::vector<ChecklistItem>& items);

}  // namespace vp::helper
