// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The installed applications, as the definition files' filters see them: one
// element per application, each a list of (name, data) pairs. On this
// system they come from the desktop entries of the application folders
// (flatpak exports included) and from the package database.
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"

namespace vp::guard {

struct AppValue {
  std::string name;
  std::string data;
};
using TAppValues = std::vector<AppValue>;
using TAppList = std::vector<TAppValues>;

// The pairs of one desktop entry: every key of its [Desktop Entry] group
// that is not a translation ("Name[de]"), plus "DisplayName" (its Name) and
// "DesktopId" (`desktop_id`, e.g. "org.gnome.Evolution.desktop"). Empty for
// an entry that is not an application or that is marked Hidden (removed).
TAppValues parse_desktop_entry(std::string_view text, std::string_view desktop_id);

// One element per installed package ("install ok installed") of a list in
// the form of the package database (what dpkg-query prints with
// kDpkgQueryFormat): Package, Version, Architecture, Status and Source as
// they stand (a field with no value is left out), plus "DisplayName" (the
// package) and "DisplayVersion".
TAppList parse_dpkg_status(std::string_view text);

// The folders whose desktop entries are read, first the one that wins for
// an id: $XDG_DATA_HOME/applications (default ~/.local/share), each of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share) + /applications, and
// the flatpak exports of the user and of the system. Relative values are
// ignored, as the base directory rules say.
std::vector<std::string> application_folders(const EnvLookup& env, const std::string& home);

// The fields parse_dpkg_status reads, one package after the other.
inline constexpr const char* kDpkgQueryFormat =
    "Package: ${Package}\nVersion: ${Version}\nArchitecture: ${Architecture}\n"
    "Status: ${Status}\nSource: ${Source}\n\n";

struct AppListSources {
  std::vector<std::string> application_folders;
  // The package manager's own query program: its database files are its
  // own business and may change form. Empty: no packages are listed.
  std::string dpkg_query = "/usr/bin/dpkg-query";
};

// Desktop entries first (each id once, the first folder's entry), in folder
// and name order, then the packages in the order dpkg-query gives. A folder
// or a file that cannot be read is left out, and so are the packages when
// dpkg-query is missing or fails.
TAppList build_app_list(const AppListSources& sources);

// The diagnostic dump (Applist.txt): for each application a line of 64
// "-", then one line "name@data" per pair.
std::string applist_text(const TAppList& list);

}  // namespace vp::guard
