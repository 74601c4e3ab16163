// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/folders.h"

namespace vp {
namespace {

// env answers only the names in the map and gives nullopt for any other. The default exe sits in
// /opt/vp/bin, which becomes the program folder.
FolderInputs inputs(std::map<std::string, std::string> env, std::string exe = "/opt/vp/bin/silent") {
  FolderInputs in;
  in.exe_path = std::move(exe);
  // The map is moved into the capture, so the lookup owns it after inputs returns.
  in.env = [env = std::move(env)](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(std::string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  return in;
}

TEST(Folders, ProgramShareAndFixedFolders) {
  SystemFolders f = compute_system_folders(inputs({{"HOME", "/homes/u"}}));
  // program is the exe's folder, and share lies under its parent: /opt/vp/bin gives
  // /opt/vp/share/....
  EXPECT_EQ(f.program, "/opt/vp/bin");
  EXPECT_EQ(f.share, "/opt/vp/share/velmar-purgo");
  EXPECT_EQ(f.shipped_methods_folder(), "/opt/vp/share/velmar-purgo/methods");
  // These fixed folders do not depend on the inputs.
  EXPECT_EQ(f.windows, "/usr");
  EXPECT_EQ(f.system, "/usr/lib");
  EXPECT_EQ(f.temp, "/tmp/");
  EXPECT_EQ(f.folder("SystemRoot"), "/usr");
}

TEST(Folders, XdgDefaultsBelowHome) {
  SystemFolders f = compute_system_folders(inputs({{"HOME", "/homes/u/"}}));
  // The trailing slash of HOME is dropped: "/homes/u/" gives "/homes/u/.local/share".
  EXPECT_EQ(f.app_data(), "/homes/u/.local/share");
  EXPECT_EQ(f.folder("Local AppData"), "/homes/u/.local/share");
  EXPECT_EQ(f.folder("Cache"), "/homes/u/.cache");
  EXPECT_EQ(f.folder("Recent"), "/homes/u/.local/share");
  EXPECT_EQ(f.folder("StartUp"), "/homes/u/.config/autostart");
  EXPECT_EQ(f.folder("DeskTop"), "/homes/u/Desktop");
  EXPECT_EQ(f.folder("desktop"), "/homes/u/Desktop");  // value names ignore case
  EXPECT_EQ(f.folder("Personal"), "");                 // not configured: unknown
  EXPECT_EQ(f.folder("Cookies"), "");                  // no counterpart
  EXPECT_EQ(f.folder("No Such Folder"), "");
  EXPECT_EQ(f.data_folder(), "/homes/u/.local/share/velmar-purgo");
  EXPECT_EQ(f.user_methods_folder(false), "/homes/u/.local/share/velmar-purgo/methods");
  // true picks a different subfolder name under the same app data folder.
  EXPECT_EQ(f.user_methods_folder(true),
            "/homes/u/.local/share/purgo-for-networks-2006-agent/methods");
}

TEST(Folders, XdgVariablesAndUserDirs) {
  FolderInputs in = inputs({{"HOME", "/homes/u"},
                            {"XDG_DATA_HOME", "/data/u/"},
                            {"XDG_CACHE_HOME", "/cache/u"},
                            {"XDG_CONFIG_HOME", "/cfg/u"},
                            {"TMPDIR", "/var/tmp"}});
  // "$HOME" in a quoted value is expanded, and a line ending in \r\n is still read. The relative
  // value and the unquoted value are both dropped.
  in.user_dirs =
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      "XDG_DOCUMENTS_DIR=\"/srv/docs\"\r\n"
      "XDG_PICTURES_DIR=\"relative/pics\"\n"
      "XDG_TEMPLATES_DIR=$HOME/unquoted\n";
  SystemFolders f = compute_system_folders(in);
  // The trailing slash of XDG_DATA_HOME is dropped, yet temp gets one: TMPDIR "/var/tmp" gives
  // "/var/tmp/".
  EXPECT_EQ(f.app_data(), "/data/u");
  EXPECT_EQ(f.folder("Cache"), "/cache/u");
  EXPECT_EQ(f.folder("StartUp"), "/cfg/u/autostart");
  EXPECT_EQ(f.temp, "/var/tmp/");
  EXPECT_EQ(f.folder("DeskTop"), "/homes/u/Schreibtisch");
  EXPECT_EQ(f.folder("Personal"), "/srv/docs");
  EXPECT_EQ(f.folder("My Pictures"), "");  // relative: invalid, never resolved
  EXPECT_EQ(f.folder("Templates"), "");    // malformed line ignored
}

TEST(Folders, RelativeOrMissingValuesLeaveFoldersUnknown) {
  // A relative XDG value must not be taken against the current folder.
  SystemFolders f = compute_system_folders(
      inputs({{"HOME", "home"}, {"XDG_DATA_HOME", "data"}, {"TMPDIR", "tmp"}}, "silent"));
  // The relative exe "silent" leaves program and share empty. The relative TMPDIR falls back to
  // "/tmp/".
  EXPECT_EQ(f.program, "");
  EXPECT_EQ(f.share, "");
  EXPECT_EQ(f.app_data(), "");
  EXPECT_EQ(f.data_folder(), "");
  EXPECT_EQ(f.user_methods_folder(false), "");
  EXPECT_EQ(f.folder("DeskTop"), "");
  EXPECT_EQ(f.temp, "/tmp/");
}

TEST(Folders, EveryDocumentedValueNameIsPresent) {
  SystemFolders f = compute_system_folders(inputs({{"HOME", "/homes/u"}}));
  // These counts pin each table's size, so adding or removing a value name breaks them.
  EXPECT_EQ(f.user_shell.size(), 20u);
  EXPECT_EQ(f.machine.size(), 8u);
  EXPECT_EQ(f.common_shell.size(), 11u);
  for (const char* n : kUserShellFolderNames) EXPECT_TRUE(f.user_shell.count(n)) << n;
}

TEST(Folders, RunningProcessFindsItsProgramFolder) {
  const SystemFolders& f = system_folders();
  ASSERT_FALSE(f.program.empty());
  EXPECT_EQ(f.program.front(), '/');
  namespace stdfs = std::filesystem;
  // VP_BINARY_DIR and VP_SHARE_DIR come from the build. weakly_canonical resolves links and dots,
  // so both sides compare as the same text.
  EXPECT_EQ(f.program, stdfs::weakly_canonical(stdfs::path(VP_BINARY_DIR) / "bin").string());
  EXPECT_EQ(f.share, stdfs::weakly_canonical(VP_SHARE_DIR).string());
}

}  // namespace
}  // namespace vp
