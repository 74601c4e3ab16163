// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/product_version.h"

#ifndef VP_PRODUCT_VERSION
#error "VP_PRODUCT_VERSION comes from the project's version (src/common/CMakeLists.txt)"
#endif

namespace vp {

// The text is the build's VP_PRODUCT_VERSION macro, compiled in as a literal; the #error above
// stops the compile when the build does not define it.
std::string_view product_version() { return VP_PRODUCT_VERSION; }

std::string version_line(std::string_view program) {
  std::string line(program);
  line += " (Velmar Purgo) ";
  line += product_version();
  return line;
}

}  // namespace vp
