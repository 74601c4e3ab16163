// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/search_history.h"

#include "app/settings.h"
#include "platform/registry.h"

namespace vp::purgo {

namespace {

// Each list has its own subkey under the product root's History key, so store() can delete and
// recreate one list without touching the other.
std::string key_path(const char* name) { return std::string(kProductRoot) + "\\History\\" + name; }

constexpr const char* kMasks = "AddMoreFilesSpecs";
constexpr const char* kFolders = "AddMoreFilesPaths";

// A key that is absent or cannot be enumerated gives an empty list, so a missing history reads as
// no history; values with an empty name are skipped.
std::vector<std::string> load(Registry& registry, const char* name) {
  std::vector<std::string> out;
  RegKey key;
  if (registry.open_key(RegRoot::current_user, key_path(name), key) != RegStatus::ok) return out;
  std::vector<RegValue> values;
  if (key.enum_values(values) != RegStatus::ok) return out;
  // Written oldest first: read from the last to the first.
  for (auto it = values.rbegin(); it != values.rend(); ++it)
    if (!it->name.empty()) out.push_back(it->name);
  return out;
}

// Replaces the list wholesale: the old key is deleted first (an absent key counts as success), and
// it is recreated only when there are entries, written from the back so the newest, first in
// memory, is written last.
bool store(Registry& registry, const char* name, const std::vector<std::string>& entries) {
  const RegStatus gone = registry.delete_tree(RegRoot::current_user, key_path(name));
  if (gone != RegStatus::ok && gone != RegStatus::not_found) return false;
  if (entries.empty()) return true;
  RegKey key;
  if (registry.create_key(RegRoot::current_user, key_path(name), key) != RegStatus::ok) return false;
  std::vector<std::pair<std::string, std::string>> values;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (!it->empty()) values.emplace_back(*it, "");
  return key.set_strings(values) == RegStatus::ok;
}

}  // namespace

SearchHistory load_search_history(Registry& registry) { return {load(registry, kMasks), load(registry, kFolders)}; }

bool store_search_history(Registry& registry, const SearchHistory& history) {
  // Both lists are attempted even when the masks fail, and that result is kept so that either
  // failure yields false.
  const bool masks = store(registry, kMasks, history.masks);
  return store(registry, kFolders, history.folders) && masks;
}

bool clear_search_history(Registry& registry) { return store_search_history(registry, {}); }

}  // namespace vp::purgo
