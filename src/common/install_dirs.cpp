// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/install_dirs.h"

#include <filesystem>

#include "common/install_dirs_config.h"

namespace vp {
namespace {

// Strips trailing slashes but keeps a lone "/": "/usr/bin//" becomes "/usr/bin", and "/" stays
// "/".
std::string without_trailing_slash(std::string_view folder) {
  std::string out(folder);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

std::string private_library_folder(std::string_view program_folder) {
  // Only an absolute program folder can place the library folder; a relative one would depend on
  // the current directory.
  if (program_folder.empty() || program_folder.front() != '/') return {};
  // lexically_normal resolves ".." in the joined path by text alone, without looking at the file
  // system, so the folder need not exist.
  std::filesystem::path folder = std::filesystem::path(std::string(program_folder)) / kPrivateLibraryFromProgram;
  return without_trailing_slash(folder.lexically_normal().string());
}

std::vector<std::string> helper_library_folders(std::string_view program_folder) {
  std::vector<std::string> out;
  if (program_folder.empty() || program_folder.front() != '/') return out;
  out.push_back(without_trailing_slash(program_folder));
  std::string library = private_library_folder(program_folder);
  // The library folder is skipped when it is the program folder itself, so no folder is searched
  // twice.
  if (!library.empty() && library != out.front()) out.push_back(library);
  return out;
}

std::string system_config_folder() { return std::string(kSystemConfigFolder); }

bool is_installed_program_folder(std::string_view program_folder) {
  const std::string folder = without_trailing_slash(program_folder);
  if (folder.empty()) return false;
  // Both sides go through without_trailing_slash, so a configured folder written with a trailing
  // "/" still matches.
  if (folder == without_trailing_slash(kInstalledProgramFolder)) return true;
  for (std::string_view system : {"/usr/bin", "/bin", "/usr/sbin", "/sbin", "/usr/local/bin", "/usr/local/sbin"}) {
    if (folder == system) return true;
  }
  return false;
}

}  // namespace vp
