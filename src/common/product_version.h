// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The release every program of the suite belongs to, as --version tells it.
#include <string>
#include <string_view>

namespace vp {

// "0.2": the project's version from the build.
std::string_view product_version();

// "silentctl (Velmar Purgo) 0.2": the line --version prints for `program`.
std::string version_line(std::string_view program);

}  // namespace vp
