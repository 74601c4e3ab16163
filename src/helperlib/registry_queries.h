// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Registry reads for definition scripts, against the registry store. A key
// is never created by a read; every failure gives an empty result.
#include <string>

namespace vp {
class Registry;
}

namespace vp::helper {

std::string reg_string_value(Registry& reg, const std::string& key_path, const std::string& value_name);
std::string reg_value_names(Registry& reg, const std::string& key_path);
std::string reg_subkey_names(Registry& reg, const std::string& key_path);

// The registry of this user, opened on first use and kept while the
// library is loaded; null when the store cannot be opened.
Registry* library_registry();

}  // namespace vp::helper
