// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/method_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/append_file.h"
#include "platform/code_file.h"
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/small_file.h"
#include "wipe/wipe_texts.h"

namespace vp {

namespace {

namespace fs = std::filesystem;

MethodError cant_open(const fs::path& p) { return MethodError{"METHOD_CANTOPEN", p.string(), {}, false}; }
MethodError untrusted(const UntrustedItem& u) {
  return MethodError{"WIPE_UNTRUSTEDCODE", u.path, untrusted_code_text(u), false};
}

// Through a temporary name: a copy cut short would leave a method file that
// fails to parse, and a bad method file keeps every program from starting.
bool copy_whole(const fs::path& from, const fs::path& to) {
  // Method files are a few kilobytes; a source far larger is not one.
  constexpr std::size_t kLimit = 16u << 20;
  std::string text;
  if (read_small_file(from.string(), kLimit, text) != 0) return false;
  return replace_file_durably(to.string(), text) == 0;
}

}  // namespace

std::optional<MethodError> prepare_methods_folder(const std::string& folder, const std::string& shipped) {
  if (folder.empty()) return cant_open(folder);
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return std::nullopt;
  if (make_folders(folder, 0700) != 0 || !fs::is_directory(folder, ec)) return cant_open(folder);
  // Ours alone whatever the umask: a folder others may write is not read.
  change_mode(folder, 0700);
  if (shipped.empty() || !fs::is_directory(shipped, ec)) return std::nullopt;
  if (auto bad = untrusted_folder(shipped)) return untrusted(*bad);

  fs::directory_iterator it(shipped, ec);
  if (ec) return cant_open(shipped);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.' || !is_method_file_name(name)) continue;
    std::error_code sec;
    if (!fs::is_regular_file(it->symlink_status(sec))) continue;
    if (auto bad = untrusted_code_file(it->path().string())) return untrusted(*bad);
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
