// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The special folders of the running system, gathered once at start. On this
// system they come from the program's own location and the XDG conventions;
// the names are those of the Windows shell-folder values, so that callers
// ask for "AppData" or "StartUp" whatever the system.
//
// A folder that cannot be determined is empty, never a guess: an empty
// folder is refused by every erase target, a wrong one would be erased.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vp {

using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Reads the process environment.
EnvLookup process_environment();

// The current folder of the process; empty when it cannot be told (removed,
// or longer than a path may be).
std::string current_folder();

// Everything the folder table is computed from; tests fill it by hand.
struct FolderInputs {
  std::string exe_path;                  // the running program file, resolved
  EnvLookup env;                         // HOME, XDG_*, TMPDIR
  std::string home;                      // used when HOME is unset
  std::optional<std::string> user_dirs;  // text of the XDG user-dirs.dirs file
};

// From /proc/self/exe, the environment, the password database and the
// user-dirs file of the XDG configuration folder.
FolderInputs read_folder_inputs();

struct SystemFolders {
  std::string program;  // folder of the program file, no trailing separator
  std::string share;    // shipped data: <prefix>/share/velmar-purgo beside bin/
  std::string windows;  // stands in for the Windows folder
  std::string system;   // stands in for the Windows system folder
  std::string temp;     // with trailing separator

  // Per-user shell folders by their Windows value names ("AppData",
  // "Local AppData", "Cache", "Personal", "DeskTop", "Recent", "StartUp",
  // "Templates", "My Pictures", ...); machine folders ("CommonFilesDir",
  // "ProgramFilesPath", "SystemRoot", ...) and the common shell folders
  // ("Common Programs", "Common Startup", ...). Names without a counterpart
  // here are present with an empty value.
  std::map<std::string, std::string, std::less<>> user_shell;
  std::map<std::string, std::string, std::less<>> machine;
  std::map<std::string, std::string, std::less<>> common_shell;

  // The value of any of the three tables; empty when unknown.
  std::string folder(std::string_view value_name) const;
  std::string app_data() const { return folder("AppData"); }

  // The product's own folders below the user's application data.
  std::string data_folder() const;                       // <AppData>/velmar-purgo
  std::string user_methods_folder(bool network_agent) const;
  std::string shipped_methods_folder() const;            // <share>/methods
};

SystemFolders compute_system_folders(const FolderInputs& inputs);

// Gathered on first use and kept to the end of the process.
const SystemFolders& system_folders();

// The value names of the Windows shell-folder keys, in their documented
// order (the tables above hold exactly these).
extern const char* const kUserShellFolderNames[20];
extern const char* const kMachineFolderNames[8];
extern const char* const kCommonShellFolderNames[11];

}  // namespace vp
