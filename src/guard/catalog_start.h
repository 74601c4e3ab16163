// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What purgo does for its Privacy Guard at start: the user's definition
// files brought up to date, the installed applications gathered and dumped
// into Applist.txt, and the catalog loaded with the applications' filters
// and the ONCREATE handlers run.
#include <string>
#include <vector>

#include "guard/app_list.h"
#include "guard/deffile_sync.h"
#include "guard/guard_run.h"
#include "guard/package.h"
#include "platform/folders.h"

namespace vp::guard {

// <share>/deffiles and the user's data folder.
GuardFolders guard_folders(const SystemFolders& folders);

// The application folders of this user's environment and the package
// database of the system.
AppListSources system_app_sources(const EnvLookup& env, const std::string& home);

struct CatalogStart {
  SyncReport sync;
  TAppList apps;
  std::string applist_path;   // Applist.txt in the data folder
  int applist_error = 0;      // errno when it could not be written
  std::vector<LoadProblem> problems;
};

CatalogStart start_catalog(Package& package, const GuardFolders& folders, const AppListSources& sources);

}  // namespace vp::guard
