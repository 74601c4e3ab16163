// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/path_identity.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "platform/read_file.h"

namespace vp {

std::optional<PathIdentity> identity_of(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return PathIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::optional<std::string> real_path_of(const std::string& path) {
  if (path.empty()) return std::nullopt;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out(resolved);
  ::free(resolved);
  return out;
}

std::vector<std::string> program_files_from_maps(const std::string& maps_text) {
  // address perms offset dev inode pathname; the pathname may hold blanks
  // and ends in " (deleted)" for a file replaced since it was mapped.
  std::vector<std::string> out;
  std::istringstream lines(maps_text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, perms, offset, dev, inode;
    if (!(fields >> address >> perms >> offset >> dev >> inode)) continue;
    if (perms.size() < 3 || perms[2] != 'x' || inode == "0") continue;
    std::string path;
    std::getline(fields, path);
    const size_t start = path.find('/');
    if (start == std::string::npos) continue;
    path.erase(0, start);
    static constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
      path.resize(path.size() - kDeleted.size());
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  }
  return out;
}

std::vector<std::string> loaded_program_files() {
  std::string text;
  // The maps file of a large process is some hundred kilobytes at most.
  if (!read_regular_file("/proc/self/maps", std::size_t{16} << 20, text).ok()) {
    // procfs files report size 0 and are regular: read_regular_file reads
    // them through to the end all the same. Anything else means no procfs.
    return {};
  }
  return program_files_from_maps(text);
}

}  // namespace vp
