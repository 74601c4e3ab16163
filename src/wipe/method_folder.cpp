#include "wipe/method_folder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/folders.h"
#include "wipe/random.h"

namespace vp {

namespace {

namespace fs = std::filesystem;

MethodError cant_open(const fs::path& p) { return MethodError{"METHOD_CANTOPEN", p.string(), {}, false}; }

// Through a temporary name: a copy cut short would leave a method file that
// fails to parse, and a bad method file keeps every program from starting.
bool copy_whole(const fs::path& from, const fs::path& to) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", standard_generator().next32());
  const fs::path tmp = to.string() + suffix;
  std::error_code ec;
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(tmp, to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return false;
  }
  return true;
}

}  // namespace

std::optional<MethodError> prepare_methods_folder(const std::string& folder, const std::string& shipped) {
  if (folder.empty()) return cant_open(folder);
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return std::nullopt;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) return cant_open(folder);
  if (shipped.empty() || !fs::is_directory(shipped, ec)) return std::nullopt;

  fs::directory_iterator it(shipped, ec);
  if (ec) return cant_open(shipped);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.' || !is_method_file_name(name)) continue;
    std::error_code sec;
    if (!fs::is_regular_file(it->symlink_status(sec))) continue;
    const fs::path target = fs::path(folder) / name;
    if (!copy_whole(it->path(), target)) return cant_open(target);
  }
  if (ec) return cant_open(shipped);
  return std::nullopt;
}

std::optional<MethodError> load_user_methods(MethodList& list, const SystemFolders& folders, bool network_agent) {
  const std::string folder = folders.user_methods_folder(network_agent);
  if (auto e = prepare_methods_folder(folder, folders.shipped_methods_folder())) return e;
  return list.load_folder(folder);
}

}  // namespace vp
