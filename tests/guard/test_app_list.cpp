// SPDX-License-Identifier: GPL-3.0-or-later
// The installed-application list from desktop entries (flatpak exports
// included) and the package database, and its dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "guard/app_filter.h"
#include "guard/app_list.h"
#include "support/temp_dir.h"

namespace vp::guard {
namespace {

namespace sfs = std::filesystem;

std::string value_of(const TAppValues& app, const std::string& name) {
  for (const AppValue& p : app)
    if (p.name == name) return p.data;
  return "<none>";
}

// Creates the parent folders first, so nested paths such as sys/kde4/okular.desktop can be written
// in one call; binary mode keeps any "\r\n" exactly as given.
void put(const sfs::path& p, const std::string& text) {
  sfs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A stand-in for dpkg-query: prints `answer` and exits with `code` when
// asked as the list asks (--show with the format), and fails otherwise.
std::string fake_dpkg_query(const sfs::path& dir, const std::string& answer, int code = 0) {
  const sfs::path script = dir / "dpkg-query";
  // The answer goes into its own file and the script cats it, so the package text never has to
  // survive shell quoting inside the script.
  put(dir / "answer", answer);
  put(script, "#!/bin/sh\n"
              "[ \"$1\" = --show ] || exit 9\n"
              "case \"$2\" in --showformat=*'${Package}'*'${Status}'*) ;; *) exit 9 ;; esac\n"
              "cat '" + (dir / "answer").string() + "'\n"
              "exit " + std::to_string(code) + "\n");
  // Without the execute bit, the list could not run the script, and the run would count as a
  // failing query.
  sfs::permissions(script, sfs::perms::owner_all);
  return script.string();
}

TEST(AppList, DesktopEntry) {
  // The "Name" from the [Desktop Action new] group must not override the main one, the localized
  // Name[de] is not kept, and the trailing "\r" of the Exec line is stripped, as the checks below
  // require.
  const TAppValues app = parse_desktop_entry(
      "# comment\n[Desktop Entry]\nType=Application\nName=GNU Image Manipulation Program\nName[de]=GIMP de\n"
      "Exec=gimp-2.10 %U\r\n[Desktop Action new]\nName=New window\n",
      "gimp.desktop");
  EXPECT_EQ(value_of(app, "Name"), "GNU Image Manipulation Program");
  EXPECT_EQ(value_of(app, "DisplayName"), "GNU Image Manipulation Program");
  EXPECT_EQ(value_of(app, "Exec"), "gimp-2.10 %U");
  EXPECT_EQ(value_of(app, "DesktopId"), "gimp.desktop");
  EXPECT_EQ(value_of(app, "Name[de]"), "<none>");
  // An entry whose Type is not Application, or one marked Hidden=true, yields no values at all,
  // which is how the list drops it.
  EXPECT_TRUE(parse_desktop_entry("[Desktop Entry]\nType=Link\nName=x\n", "l.desktop").empty());
  EXPECT_TRUE(parse_desktop_entry("[Desktop Entry]\nType=Application\nHidden=true\n", "h.desktop").empty());
}

TEST(AppList, PackageDatabaseListsInstalledPackagesOnly) {
  // Only a Status of "install ok installed" is kept, so "config-files" and "half-installed" are
  // dropped. The indented " long text" line continues Description, yet Description itself is not
  // among the kept values.
  const TAppList list = parse_dpkg_status(
      "Package: vlc\nStatus: install ok installed\nVersion: 3.0.20\nDescription: player\n long text\n\n"
      "Package: gone\nStatus: deinstall ok config-files\nVersion: 1\n\n"
      "Package: half\nStatus: install ok half-installed\n\n"
      "Package: bash\nStatus: install ok installed\nVersion: 5.2\n");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(value_of(list[0], "Package"), "vlc");
  EXPECT_EQ(value_of(list[0], "DisplayVersion"), "3.0.20");
  EXPECT_EQ(value_of(list[0], "Description"), "<none>");
  // With no Name field, DisplayName is taken from the Package field.
  EXPECT_EQ(value_of(list[1], "DisplayName"), "bash");
}

TEST(AppList, FoldersFollowTheBaseDirectoryRules) {
  // Builds an EnvLookup from a fixed map, so the folder rules are checked without touching the
  // real environment.
  auto env = [](std::map<std::string, std::string> vars) -> EnvLookup {
    return [vars](std::string_view n) -> std::optional<std::string> {
      auto it = vars.find(std::string(n));
      return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
  };
  // With nothing set, the order is the home's data folder, its flatpak exports, the two usual
  // system data folders, then the system flatpak exports.
  EXPECT_EQ(application_folders(env({}), "/srv/u"),
            (std::vector<std::string>{"/srv/u/.local/share/applications",
                                      "/srv/u/.local/share/flatpak/exports/share/applications",
                                      "/usr/local/share/applications", "/usr/share/applications",
                                      "/var/lib/flatpak/exports/share/applications"}));
  // A relative XDG_DATA_HOME is ignored; relative entries of XDG_DATA_DIRS too.
  EXPECT_EQ(application_folders(env({{"XDG_DATA_HOME", "rel"}, {"XDG_DATA_DIRS", "/opt/share/:x:/usr/share"}}), "/h"),
            (std::vector<std::string>{"/h/.local/share/applications", "/h/.local/share/flatpak/exports/share/applications",
                                      "/opt/share/applications", "/usr/share/applications",
                                      "/var/lib/flatpak/exports/share/applications"}));
}

TEST(AppList, FirstFolderWinsForAnIdAndFlatpakExportsCount) {
  test_support::TempDir t("vp-guard-apps");
  const sfs::path user = t.path / "user", sys = t.path / "sys", flat = t.path / "flatpak";
  put(user / "vlc.desktop", "[Desktop Entry]\nType=Application\nName=VLC mine\nHidden=true\n");
  put(sys / "vlc.desktop", "[Desktop Entry]\nType=Application\nName=VLC\n");
  put(sys / "kde4" / "okular.desktop", "[Desktop Entry]\nType=Application\nName=Okular\n");
  put(flat / "org.gimp.GIMP.desktop", "[Desktop Entry]\nType=Application\nName=GIMP\n");
  const std::string query =
      fake_dpkg_query(t.path, "Package: gimp\nVersion: 2\nArchitecture: amd64\nStatus: install ok installed\nSource: \n\n");
  // The folders are searched in this order, so the user's hidden vlc.desktop masks the visible one
  // in sys. Package entries follow all desktop entries.
  const TAppList list = build_app_list({{user.string(), sys.string(), flat.string()}, query});
  // vlc is hidden by the user's entry; okular's id carries its subfolder.
  ASSERT_EQ(list.size(), 3u) << applist_text(list);
  EXPECT_EQ(value_of(list[0], "DesktopId"), "kde4-okular.desktop");
  EXPECT_EQ(value_of(list[1], "DesktopId"), "org.gimp.GIMP.desktop");
  EXPECT_EQ(value_of(list[2], "Package"), "gimp");
  // Because the masking entry is hidden, vlc counts as not installed, even though an entry for it
  // exists in sys.
  EXPECT_EQ(filter_visibility("'DesktopId'::'vlc.desktop'", list), FilterVisibility::kNotInstalled);
  EXPECT_EQ(filter_visibility("'DesktopId'::'org.gimp.GIMP.desktop'", list), FilterVisibility::kInstalled);
  const std::string dump = applist_text(list);
  // Each application in the dump starts with 64 dashes and then one "key@value" line per value,
  // all ended by "\r\n". Here the dump begins with okular's entry.
  EXPECT_EQ(dump.rfind(std::string(64, '-') + "\r\nType@Application\r\nName@Okular\r\n", 0), 0u) << dump;
  EXPECT_NE(dump.find("Package@gimp\r\n"), std::string::npos);
  // dpkg-query prints an empty Source for a package built from its own name.
  EXPECT_EQ(value_of(list[2], "Source"), "<none>");
}

TEST(AppList, PackagesComeFromDpkgQueryAndNothingFromAFailingOne) {
  struct Case {
    const char* what;
    std::string answer;
    int code;
    size_t packages;
  };
  // The second case shows that a nonzero exit discards everything printed, even well-formed,
  // installed packages. An empty answer with exit 0 simply yields no packages.
  const Case cases[] = {
      {"two installed, one removed with its settings left",
       "Package: bash\nVersion: 5.2\nArchitecture: amd64\nStatus: install ok installed\nSource: \n\n"
       "Package: gone\nVersion: 1\nArchitecture: all\nStatus: deinstall ok config-files\nSource: \n\n"
       "Package: libc6\nVersion: 2.36\nArchitecture: amd64\nStatus: install ok installed\nSource: glibc\n\n",
       0, 2},
      {"a failing query: what it printed is not trusted",
       "Package: bash\nVersion: 5.2\nArchitecture: amd64\nStatus: install ok installed\n\n", 2, 0},
      {"an empty database", "", 0, 0},
  };
  for (const Case& c : cases) {
    test_support::TempDir t("vp-guard-dpkg");
    const TAppList list = build_app_list({{}, fake_dpkg_query(t.path, c.answer, c.code)});
    ASSERT_EQ(list.size(), c.packages) << c.what << "\n" << applist_text(list);
    // In the two-package case, "gone" is dropped, so libc6 is at index 1. Its nonempty Source is
    // kept, unlike bash's empty one.
    if (c.packages == 2) {
      EXPECT_EQ(value_of(list[1], "Package"), "libc6");
      EXPECT_EQ(value_of(list[1], "Source"), "glibc");
      EXPECT_EQ(value_of(list[1], "DisplayVersion"), "2.36");
    }
  }
  test_support::TempDir t("vp-guard-dpkg");
  // A query path that does not exist, or an empty one, yields an empty list rather than an error.
  EXPECT_TRUE(build_app_list({{}, (t.path / "no-dpkg-query").string()}).empty());
  EXPECT_TRUE(build_app_list({{}, ""}).empty());
}

TEST(AppList, TheSystemsDpkgQueryListsDpkgItself) {
  const AppListSources system;
  // A default AppListSources names the system's dpkg-query. The test is skipped where that file is
  // absent.
  if (!sfs::exists(system.dpkg_query)) GTEST_SKIP() << system.dpkg_query << " is not installed (not a Debian system)";
  const TAppList list = build_app_list({{}, system.dpkg_query});
  const auto dpkg = std::find_if(list.begin(), list.end(), [](const TAppValues& app) { return value_of(app, "Package") == "dpkg"; });
  ASSERT_NE(dpkg, list.end()) << list.size() << " packages listed";
  EXPECT_EQ(value_of(*dpkg, "Status"), "install ok installed");
  EXPECT_NE(value_of(*dpkg, "DisplayVersion"), "");
}

}  // namespace
}  // namespace vp::guard
