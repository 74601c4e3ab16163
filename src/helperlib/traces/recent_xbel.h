// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's list of recently used files (recently-used.xbel, the XBEL
// file GLib's GBookmarkFile writes for every GTK application), cleaned of
// one application's entries: each bookmark records which applications
// opened it (<bookmark:application name=... exec=.../>). That application's
// records go; a bookmark no application is left in goes whole; what other
// applications opened stays.
#include <cstdint>
#include <string>

#include "helperlib/traces/browser_stores.h"

namespace vp::helper {

// The application is named as GLib records it (name="Document Viewer") or
// by its program, the first word of exec ('evince %u' -> "evince"), letter
// case ignored. kDone with `removed` bookmarks touched; kCorrupt (left
// whole) when the file is not XBEL as GLib writes it: no <xbel> element,
// comments or CDATA sections, elements that do not close.
StoreOutcome forget_recent_application(std::string& bytes, const std::string& app, int64_t& removed);

// recently-used.xbel in `folder` rewritten that way, on the terms of
// rewrite_store (the old file left under a backup name for the script).
StoreResult delete_recent_application(const std::string& folder, const std::string& app,
                                      StoreWork work = StoreWork::kClean);

}  // namespace vp::helper
