// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/registry_queries.h"

#include <memory>
#include <vector>

#include "platform/registry.h"

namespace vp::helper {

// Opening the key and reading the value can each fail, and either failure gives the empty string,
// so a caller cannot tell a missing key or value from a value that is set but empty.
std::string reg_string_value(Registry& reg, const std::string& key_path, const std::string& value_name) {
  RegKey key;
  if (reg.open_key(key_path, key) != RegStatus::ok) return {};
  std::string value;
  if (key.get_string(value_name, value) != RegStatus::ok) return {};
  return value;
}

std::string reg_value_names(Registry& reg, const std::string& key_path) {
  RegKey key;
  if (reg.open_key(key_path, key) != RegStatus::ok) return {};
  std::vector<RegValue> values;
  if (key.enum_values(values) != RegStatus::ok) return {};
  std::string out;
  // Each name is followed by one zero byte, so values "a" and "b" give "a\0b\0", and a key with no
  // values gives "" just as a failure does.
  for (const auto& v : values) out += v.name + '\0';
  return out;
}

std::string reg_subkey_names(Registry& reg, const std::string& key_path) {
  RegKey key;
  if (reg.open_key(key_path, key) != RegStatus::ok) return {};
  std::vector<std::string> names;
  if (key.enum_subkeys(names) != RegStatus::ok) return {};
  std::string out;
  for (const auto& n : names) out += n + '\0';
  return out;
}

Registry* library_registry() {
  // The static local is built once, on the first call, and kept until the library unloads; if
  // open_default gave null, every later call returns null too, because the open is never tried
  // again.
  static std::unique_ptr<Registry> reg = Registry::open_default();
  return reg.get();
}

}  // namespace vp::helper
