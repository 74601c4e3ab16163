// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard/catalog_start.h"

#include <filesystem>

#include "platform/durable_file.h"

namespace vp::guard {

namespace sfs = std::filesystem;

GuardFolders guard_folders(const SystemFolders& folders) {
  GuardFolders g;
  // Without a share folder the shipped side stays empty, and start_catalog then skips the
  // synchronization.
  if (!folders.share.empty()) g.shipped_definitions = (sfs::path(folders.share) / "deffiles").string();
  g.data_folder = folders.data_folder();
  return g;
}

AppListSources system_app_sources(const EnvLookup& env, const std::string& home) {
  AppListSources s;
  // Only the folders are set; dpkg_query keeps its default.
  s.application_folders = application_folders(env, home);
  return s;
}

CatalogStart start_catalog(Package& package, const GuardFolders& folders, const AppListSources& sources) {
  CatalogStart start;
  const std::string working = folders.working_definitions();
  // The files are synchronized before the load, so the catalog reads the updated files.
  if (!folders.shipped_definitions.empty() && !working.empty())
    start.sync = synchronize_definition_files(folders.shipped_definitions, working);
  // The list is built before the load, which is given this list.
  start.apps = build_app_list(sources);
  // The dump goes into the product's own data folder, not loose into the
  // user's application data folder where other programs keep theirs.
  if (!folders.data_folder.empty()) {
    start.applist_path = (sfs::path(folders.data_folder) / "Applist.txt").string();
    // A write failure is only recorded; the catalog still loads.
    start.applist_error = replace_file_durably(start.applist_path, applist_text(start.apps), 0600);
  }
  // Without a working folder nothing is loaded, and problems stays empty.
  if (!working.empty()) start.problems = package.load(working, &start.apps, true);
  return start;
}

}  // namespace vp::guard
