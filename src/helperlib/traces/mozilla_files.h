// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mozilla's own files: profiles.ini (which profile folders a Firefox or
// Thunderbird installation has) and the older binary registry "ADdv"
// (registry.dat of Netscape 6 and early Mozilla).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp::helper {

// The profile folders profiles.ini names, in file order: every section with
// a "Path" key (keys in any letter case); a path is taken below `base`
// unless IsRelative is "0" or the path is absolute.
std::vector<std::string> profile_folders(std::string_view ini, const std::string& base);

// The first listed profile folder that exists (as a folder, not a link),
// + "/" + `file`; empty when none does or profiles.ini cannot be read.
std::string find_profile_file(const std::string& profiles_folder, std::string_view file);

// The data of the first value of an ADdv registry whose path ("key/.../name")
// equals `value_path`, letter case ignored; nothing for another format, no
// match, or records that do not fit the file.
std::optional<std::string> addv_value(std::string_view file, std::string_view value_path);

// Every (path, data) of the registry in walk order, for checks and tests.
std::vector<std::pair<std::string, std::string>> addv_values(std::string_view file);

}  // namespace vp::helper
