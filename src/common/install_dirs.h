// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The places of an installed system that the programs read beside their own
// files: the private folder of the libraries they load, the system-wide
// configuration folder, and whether a program folder is one the system keeps
// (a folder nobody but the package may write into).
#include <string>
#include <string_view>
#include <vector>

namespace vp {

// The folder the install rules put the loaded libraries in, found from the
// program folder the way the install rules lay it out
// ("/usr/bin" -> "/usr/lib/x86_64-linux-gnu/velmar-purgo"). Empty for an
// empty or relative program folder.
std::string private_library_folder(std::string_view program_folder);

// Where a loaded library is looked for, in order: the program folder (a
// build tree keeps the libraries there), then the private library folder.
std::vector<std::string> helper_library_folders(std::string_view program_folder);

// "/etc/velmar-purgo" (the configured system configuration folder).
std::string system_config_folder();

// True for the folder the programs were built to be installed in and for
// the system's own program folders ("/usr/bin", "/usr/local/bin", ...):
// files are never created there at run time.
bool is_installed_program_folder(std::string_view program_folder);

}  // namespace vp
