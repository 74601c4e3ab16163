// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/paths.h"

namespace vp {

// Every name in these tables is first entered with an empty value by compute_system_folders, so
// folder() finds each of them even when no path is known for it.
const char* const kUserShellFolderNames[20] = {
    "AppData",  "Cache",   "Cookies",   "DeskTop",   "Favorites",   "Fonts",          "History",
    "NetHood",  "Personal", "PrintHood", "Programs", "Recent",      "SendTo",         "Start Menu",
    "StartUp",  "Templates", "My Pictures", "Local Settings", "Local AppData", "Content"};
const char* const kMachineFolderNames[8] = {"CommonFilesDir",   "ConfigPath", "DevicePath",
                                             "MediaPath",        "OtherDevicePath",
                                             "ProgramFilesPath", "SystemRoot", "WallPaperDir"};
const char* const kCommonShellFolderNames[11] = {
    "Common AppData",   "Common Desktop",    "Common Documents", "Common Favorites",
    "Common Programs",  "Common Start Menu", "Common Startup",   "Common Templates",
    "CommonMusic",      "CommonPictures",    "CommonVideo"};

namespace {

// Used both as the windows folder and as the machine value "SystemRoot".
constexpr std::string_view kWindowsFolder = "/usr";
constexpr std::string_view kSystemFolder = "/usr/lib";
constexpr std::string_view kProductFolder = "velmar-purgo";
constexpr std::string_view kAgentProductFolder = "purgo-for-networks-2006-agent";

// XDG: a relative value is invalid and must be ignored, not resolved.
std::string xdg_dir(const FolderInputs& in, const std::string& home, std::string_view var,
                    std::string_view fallback_below_home) {
  if (in.env) {
    // The value is used only when absolute, with any trailing separator dropped.
    if (auto v = in.env(var); v && paths::is_absolute(*v)) {
      return paths::without_trailing_separator(*v);
    }
  }
  // Without a home no fallback can be built, and the folder is unknown.
  if (home.empty()) return {};
  return paths::join(home, fallback_below_home);
}

// One entry of user-dirs.dirs: XDG_<NAME>_DIR="$HOME/sub" or "/abs". Other
// spellings are not valid there and leave the folder unknown.
std::optional<std::string> user_dir_entry(const std::string& text, std::string_view name,
                                          const std::string& home) {
  std::istringstream lines(text);
  std::string line;
  std::optional<std::string> found;
  // For name "DESKTOP" the line must start with "XDG_DESKTOP_DIR=".
  std::string prefix = "XDG_" + std::string(name) + "_DIR=";
  while (std::getline(lines, line)) {
    // Leading blanks are allowed; comment lines and other keys fail the prefix test and are
    // skipped.
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(start + prefix.size());
    // Trailing carriage returns, spaces and tabs are trimmed, so a file with CRLF endings still
    // parses.
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) {
      value.pop_back();
    }
    // The value must be quoted at both ends; a single quote character alone is shorter than two
    // and rejected.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    std::string path;
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
      // Without a home the entry is skipped and any earlier value for this name stands.
      if (home.empty()) continue;
      // substr(5) drops the five characters of "$HOME", so "$HOME/Desktop" passes "/Desktop" and a
      // bare "$HOME" passes an empty rest.
      path = paths::join(home, value.substr(5));
    } else if (paths::is_absolute(value)) {
      path = value;
    } else {
      // Relative values and other variables are not expanded; the line is ignored.
      continue;
    }
    found = paths::without_trailing_separator(path);  // the last assignment wins, as in a shell
  }
  return found;
}

std::string user_dir(const FolderInputs& in, const std::string& home, std::string_view name,
                     std::string_view fallback_below_home) {
  // Order of sources: the user-dirs file, then the environment variable, then the fallback below
  // home.
  if (in.user_dirs) {
    if (auto v = user_dir_entry(*in.user_dirs, name, home)) return *v;
  }
  if (in.env) {
    if (auto v = in.env("XDG_" + std::string(name) + "_DIR"); v && paths::is_absolute(*v)) {
      return paths::without_trailing_separator(*v);
    }
  }
  // An empty fallback means the folder stays unknown unless configured, as for documents,
  // templates and pictures.
  if (fallback_below_home.empty() || home.empty()) return {};
  return paths::join(home, fallback_below_home);
}

bool equal_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII a to z are folded, so other bytes must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string current_folder() {
  char cwd[PATH_MAX];
  // When getcwd fails, for instance on a path longer than the buffer or a removed folder, the
  // result is empty.
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // The variable is read when the lookup is called, not when it is made; the copy to std::string
    // gives getenv a terminated name.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

FolderInputs read_folder_inputs() {
  FolderInputs in;
  in.env = process_environment();
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) break;
    // readlink cuts silently, so a result that fills the buffer may be cut; the buffer is doubled
    // and the call repeated until the link fits. An error leaves exe_path empty.
    if (static_cast<size_t>(n) < buf.size()) {
      in.exe_path.assign(buf.data(), static_cast<size_t>(n));
      break;
    }
    buf.resize(buf.size() * 2);
  }
  {
    std::vector<char> pwbuf(16384);
    passwd pw{};
    passwd* result = nullptr;
    // On any failure, including a buffer too small for the entry, the passwd home stays empty.
    if (::getpwuid_r(::getuid(), &pw, pwbuf.data(), pwbuf.size(), &result) == 0 && result &&
        result->pw_dir) {
      in.home = result->pw_dir;
    }
  }
  std::string home = in.home;
  // An absolute HOME is preferred only for finding the config folder here; in.home keeps the
  // passwd value.
  if (auto h = in.env("HOME"); h && paths::is_absolute(*h)) home = *h;
  std::string config = xdg_dir(in, home, "XDG_CONFIG_HOME", ".config");
  if (!config.empty()) {
    // The whole file is read as is; when it cannot be opened, user_dirs stays unset and only
    // environment and fallbacks are used.
    std::ifstream f(paths::join(config, "user-dirs.dirs"), std::ios::binary);
    if (f) {
      std::ostringstream text;
      text << f.rdbuf();
      in.user_dirs = text.str();
    }
  }
  return in;
}

SystemFolders compute_system_folders(const FolderInputs& in) {
  SystemFolders f;
  if (paths::is_absolute(in.exe_path)) {
    f.program = paths::parent(in.exe_path);
    std::string prefix = paths::parent(f.program);
    // The share folder is built only when the program folder has a parent.
    if (!prefix.empty()) f.share = paths::join(paths::join(prefix, "share"), kProductFolder);
  }
  f.windows = kWindowsFolder;
  f.system = kSystemFolder;

  std::string temp;
  if (in.env) {
    if (auto t = in.env("TMPDIR"); t && paths::is_absolute(*t)) temp = *t;
  }
  // TMPDIR is used only when absolute, else /tmp; either way the result ends with a separator.
  f.temp = paths::with_trailing_separator(temp.empty() ? std::string("/tmp") : temp);

  std::string home;
  if (in.env) {
    if (auto h = in.env("HOME"); h && paths::is_absolute(*h)) home = paths::without_trailing_separator(*h);
  }
  // The passwd home is the fallback when HOME is unset or relative.
  if (home.empty() && paths::is_absolute(in.home)) home = paths::without_trailing_separator(in.home);

  const std::string data = xdg_dir(in, home, "XDG_DATA_HOME", ".local/share");
  const std::string cache = xdg_dir(in, home, "XDG_CACHE_HOME", ".cache");
  const std::string config = xdg_dir(in, home, "XDG_CONFIG_HOME", ".config");
  // An unknown base gives an unknown folder rather than a relative path such as "autostart".
  auto below = [](const std::string& base, std::string_view sub) {
    return base.empty() ? std::string() : paths::join(base, sub);
  };

  // All names are entered empty first, so those not set below still appear with an empty value.
  for (const char* name : kUserShellFolderNames) f.user_shell[name] = {};
  f.user_shell["AppData"] = data;
  f.user_shell["Local AppData"] = data;
  f.user_shell["Cache"] = cache;
  f.user_shell["Recent"] = data;  // recently-used.xbel lives there
  f.user_shell["StartUp"] = below(config, "autostart");
  f.user_shell["Fonts"] = below(data, "fonts");
  f.user_shell["Programs"] = below(data, "applications");
  f.user_shell["Start Menu"] = below(data, "applications");
  f.user_shell["DeskTop"] = user_dir(in, home, "DESKTOP", "Desktop");
  f.user_shell["Personal"] = user_dir(in, home, "DOCUMENTS", "");
  f.user_shell["Templates"] = user_dir(in, home, "TEMPLATES", "");
  f.user_shell["My Pictures"] = user_dir(in, home, "PICTURES", "");

  for (const char* name : kMachineFolderNames) f.machine[name] = {};
  f.machine["CommonFilesDir"] = "/usr/share";
  f.machine["MediaPath"] = "/usr/share/sounds";
  f.machine["ProgramFilesPath"] = "/usr";
  f.machine["SystemRoot"] = std::string(kWindowsFolder);
  f.machine["WallPaperDir"] = "/usr/share/backgrounds";

  for (const char* name : kCommonShellFolderNames) f.common_shell[name] = {};
  f.common_shell["Common Programs"] = "/usr/share/applications";
  f.common_shell["Common Start Menu"] = "/usr/share/applications";
  f.common_shell["Common Startup"] = "/etc/xdg/autostart";
  return f;
}

std::string SystemFolders::folder(std::string_view value_name) const {
  // Tables are searched user, machine, then common; the first case-insensitive match wins, even
  // when its value is empty.
  for (const auto* table : {&user_shell, &machine, &common_shell}) {
    for (const auto& [name, value] : *table) {
      if (equal_ci(name, value_name)) return value;
    }
  }
  return {};
}

std::string SystemFolders::data_folder() const {
  std::string base = app_data();
  // Empty when app_data() is empty, rather than a relative folder name.
  return base.empty() ? std::string() : paths::join(base, kProductFolder);
}

std::string SystemFolders::user_methods_folder(bool network_agent) const {
  std::string base = app_data();
  if (base.empty()) return {};
  // The flag only chooses which product folder lies under the same base; "methods" is appended in
  // both cases.
  return paths::join(paths::join(base, network_agent ? kAgentProductFolder : kProductFolder),
                     "methods");
}

std::string SystemFolders::shipped_methods_folder() const {
  return share.empty() ? std::string() : paths::join(share, "methods");
}

const SystemFolders& system_folders() {
  // Computed once on first call, with thread-safe initialisation; later changes to the environment
  // or files are not seen.
  static const SystemFolders folders = compute_system_folders(read_folder_inputs());
  return folders;
}

}  // namespace vp
