// SPDX-License-Identifier: GPL-3.0-or-later
// Root-key table and the long-path splitter shared by every registry user.
#include <array>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/accounts.h"
#include "platform/code_file.h"
#include "platform/registry.h"
#include "platform/machine_store.h"
#include "platform/registry_store.h"

namespace vp {
namespace {

struct RootName {
  const char* name;
  RegRoot root;
};

// Tried in this order against the start of a path.
constexpr std::array<RootName, 7> root_names{{
    {"HKEY_CLASSES_ROOT", RegRoot::classes_root},
    {"HKEY_CURRENT_USER", RegRoot::current_user},
    {"HKEY_LOCAL_MACHINE", RegRoot::local_machine},
    {"HKEY_USERS", RegRoot::users},
    {"HKEY_CURRENT_CONFIG", RegRoot::current_config},
    {"HKEY_PERFORMANCE_DATA", RegRoot::performance_data},
    {"HKEY_DYN_DATA", RegRoot::dyn_data},
}};

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_upper(text[i]) != ascii_upper(prefix[i])) return false;
  }
  return true;
}

std::string trim_backslashes(std::string_view s) {
  while (!s.empty() && s.front() == '\\') s.remove_prefix(1);
  while (!s.empty() && s.back() == '\\') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

const char* reg_root_name(RegRoot root) {
  for (const auto& r : root_names) {
    if (r.root == root) return r.name;
  }
  return "";
}

RegPath split_registry_path(std::string_view long_path) {
  for (const auto& r : root_names) {
    std::string_view name = r.name;
    if (!starts_with_nocase(long_path, name)) continue;
    // "HKEY_USERSX\..." is a key below the current user, not HKEY_USERS.
    if (long_path.size() > name.size() && long_path[name.size()] != '\\') continue;
    return RegPath{r.root, trim_backslashes(long_path.substr(name.size()))};
  }
  return RegPath{RegRoot::current_user, trim_backslashes(long_path)};
}

const char* reg_status_name(RegStatus status) {
  switch (status) {
    case RegStatus::ok: return "ok";
    case RegStatus::not_found: return "not found";
    case RegStatus::access_denied: return "access denied";
    case RegStatus::invalid_argument: return "invalid argument";
    case RegStatus::wrong_type: return "wrong value type";
    case RegStatus::store_unavailable: return "registry store unavailable";
    case RegStatus::io_error: return "registry store I/O error";
  }
  return "unknown";
}

std::optional<std::string> RegValue::as_string() const {
  if (type != RegType::sz) return std::nullopt;
  return data;
}

std::optional<std::uint32_t> RegValue::as_dword() const {
  if (type != RegType::dword || data.size() != 4) return std::nullopt;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
  return v;
}

namespace {

constexpr const char* kMachineFolder = "/var/lib/velmar-purgo";

// The machine's store holds root's rights policy. A variable that moves it
// is for tests: root may point it anywhere root keeps (a folder of another
// account would let that account write root's settings); any other account
// only at a store root made, whose folders only root can change - pointing
// it at a folder of its own, or at one with no store (rights off), must not
// change which rights apply.
bool machine_folder_honoured(const std::string& folder) {
  if (folder_not_kept_by(folder, true)) return false;
  if (::geteuid() == 0) {
    // Root started by pkexec for another account: whatever environment
    // reached it, the rights it writes and reads are the machine's own.
    return !started_by_pkexec();
  }
  struct stat st {};
  const std::string hive = folder + "/" + hive_file_names[hive_local_machine];
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::lstat(hive.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode) && st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

RegistryLocation both_hives_from_environment() {
  RegistryLocation loc;
  loc.local_machine_folder = kMachineFolder;
  const char* dir = std::getenv("VP_REGISTRY_DIR");
  if (dir && *dir) {
    loc.current_user_folder = dir;
    if (machine_folder_honoured(dir)) loc.local_machine_folder = dir;
    return loc;
  }
  // XDG: a relative XDG_CONFIG_HOME is invalid and must be ignored.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    loc.current_user_folder = std::string(config) + "/velmar-purgo";
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    loc.current_user_folder = std::string(home) + "/.config/velmar-purgo";
  }
  return loc;
}

}  // namespace

RegistryLocation machine_store_location() {
  RegistryLocation loc;
  loc.local_machine_folder = kMachineFolder;
  return loc;
}

RegistryLocation RegistryLocation::from_environment() {
  RegistryLocation loc = both_hives_from_environment();
  // The machine's hive alone elsewhere: a test gives it to root and the
  // user's own hive to an ordinary account.
  const char* machine = std::getenv("VP_MACHINE_REGISTRY_DIR");
  if (machine && *machine && machine_folder_honoured(machine)) loc.local_machine_folder = machine;
  return loc;
}

}  // namespace vp
