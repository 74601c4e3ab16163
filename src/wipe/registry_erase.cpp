// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/registry_erase.h"

namespace vp {

namespace {

// Maps the store's answer onto a result: ok becomes deleted and not_found becomes absent. Every
// other status becomes refused, with the status name as the log detail.
RegEraseOutcome from_status(RegStatus status, Registry& registry) {
  RegEraseOutcome out;
  out.status = status;
  switch (status) {
    case RegStatus::ok:
      out.result = RegEraseResult::deleted;
      break;
    case RegStatus::not_found:
      out.result = RegEraseResult::absent;
      break;
    default:
      out.result = RegEraseResult::refused;
      out.detail = reg_status_name(status);
      // Only these two statuses get the registry's own last error text, appended after ": " when
      // it is not empty. Other refusals carry the status name alone.
      if (status == RegStatus::store_unavailable || status == RegStatus::io_error) {
        const std::string why = registry.last_error();
        if (!why.empty()) out.detail += ": " + why;
      }
      break;
  }
  return out;
}

}  // namespace

bool registry_root_has_store(RegRoot root) {
  return root == RegRoot::current_user || root == RegRoot::local_machine ||
         root == RegRoot::classes_root;
}

RegEraseOutcome erase_registry_key(Registry& registry, std::string_view long_path) {
  const RegPath named = split_registry_path(long_path);
  // An empty subkey means the path names a root key alone. It is refused with root_key set before
  // the store is asked, so delete_tree never receives a bare root.
  if (named.subkey.empty()) {
    RegEraseOutcome out;
    out.result = RegEraseResult::refused;
    out.status = RegStatus::invalid_argument;
    out.root_key = true;
    return out;
  }
  // A root without a store answers no_such_root and not_found without calling the registry.
  if (!registry_root_has_store(named.root)) return {RegEraseResult::no_such_root, RegStatus::not_found, {}};
  return from_status(registry.delete_tree(named.root, named.subkey), registry);
}

RegEraseOutcome erase_registry_value(Registry& registry, std::string_view key_path,
                                     std::string_view value_name) {
  const RegPath path = split_registry_path(key_path);
  // Unlike erase_registry_key, an empty subkey is not refused here. The value is then looked up
  // directly under the root.
  if (!registry_root_has_store(path.root)) return {RegEraseResult::no_such_root, RegStatus::not_found, {}};
  return from_status(registry.delete_value(path.root, path.subkey, value_name), registry);
}

}  // namespace vp
