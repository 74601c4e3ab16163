// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remembered masks and folders of the file search: one value per entry
// under "History\AddMoreFilesSpecs" and "History\AddMoreFilesPaths" (the
// value's name is the entry, its data empty), the newest written last.
#include <string>
#include <vector>

namespace vp {
class Registry;
}

namespace vp::purgo {

struct SearchHistory {
  std::vector<std::string> masks;    // newest first
  std::vector<std::string> folders;  // newest first
};

SearchHistory load_search_history(Registry& registry);
// Replaces both lists in the store; false when it could not be written.
bool store_search_history(Registry& registry, const SearchHistory& history);
// Deletes both keys.
bool clear_search_history(Registry& registry);

}  // namespace vp::purgo
