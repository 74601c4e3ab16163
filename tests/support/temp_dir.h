// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scratch folder of one test, removed with everything in it at the end.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vp::test_support {

struct TempDir {
  std::filesystem::path path;
  // `prefix` names the folder under the temporary directory, so that one
  // left behind by a crashed test tells which test made it.
  explicit TempDir(const std::string& prefix = "vp-test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

}  // namespace vp::test_support
