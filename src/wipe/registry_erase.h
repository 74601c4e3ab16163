// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Erasing registry entries named by REGKEY and REGVALUE targets. Entries are
// deleted through the registry; no erase method applies to them.
//
// Only an entry that really went away counts as erased. An entry that does not
// exist is passed over; any other refusal is handed back so the caller can log
// it and count the item as not erased.
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace vp {

enum class RegEraseResult {
  deleted,     // the key (with everything below it) or the value is gone
  absent,      // nothing of that name exists: passed over without a word
  no_such_root,  // a root that holds nothing on this system (HKEY_USERS, ...)
  refused,     // the entry exists or could not be checked, and was not deleted
};

struct RegEraseOutcome {
  RegEraseResult result = RegEraseResult::absent;
  RegStatus status = RegStatus::ok;  // the store's answer behind `result`
  std::string detail;                // the store's reason for a refusal, for the log
  bool root_key = false;             // refused because it names a root key
};

// REGKEY: deletes the key with all its subkeys and values. A path naming a
// root key alone ("HKEY_CURRENT_USER\", "") is refused: deleting it would drop
// the whole hive, the product's own settings included.
RegEraseOutcome erase_registry_key(Registry& registry, std::string_view long_path);

// REGVALUE: deletes one value of a key; a missing key is not created.
RegEraseOutcome erase_registry_value(Registry& registry, std::string_view key_path,
                                     std::string_view value_name);

// Roots that hold keys on this system: the current user, the local machine
// and the classes root (the machine's "Software\Classes"). The others
// (HKEY_USERS, HKEY_CURRENT_CONFIG, ...) hold nothing here.
bool registry_root_has_store(RegRoot root);

}  // namespace vp
