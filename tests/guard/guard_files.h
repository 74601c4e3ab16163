// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing and reading the small files the catalog tests set up.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vp::guard::test {

inline void put(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vp::guard::test
