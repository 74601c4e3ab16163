// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of the stream finder and the access grant.
#include "helperlib/ads_finder.h"
#include "helperlib/dir_queries.h"
#include "helperlib/dll_frame.h"
#include "helperlib/ui/library_windows.h"
#include "job/mask.h"
#include "platform/fs_handle.h"
#include "platform/fs_mode.h"
#include "platform/paths.h"
#include "platform/write_place.h"

namespace vp::helper {
namespace {

std::string setup_x(const Params& p) {
  say_stream_startup_once();
  library_ads_finder().setup(p[0]);
  return {};
}

// Without a window the user cannot confirm anything: "CANCEL", with the
// settings loaded as the window would have loaded them.
std::string show_x(const Params& p) {
  say_stream_startup_once();
  return show_stream_finder(p[0]);
}

std::string save_x(const Params&) { return library_ads_finder().save(); }

// Without a window nobody can answer the keeping questions: a file whose
// main data cannot be kept is left as it is.
std::string next_x(const Params&) {
  say_stream_startup_once();
  return next_stream_file_with_window();
}

// The current user gets read and write access to the matching files of
// their own; nobody else's rights change.
std::string full_access_x(const Params& p) {
  const std::string folder = folder_prefix(p[0]);
  std::vector<FolderEntry> entries;
  if (!list_entries(folder, entries)) return {};
  fs::Fd dir;
  if (fs::open_write_folder(paths::without_trailing_separator(folder), dir, nullptr, {.follow_last = false}) != 0) return {};
  for (const auto& e : entries)
    if (!e.folder && match_name_mask(p[1], e.name)) fs::grant_owner_read_write(dir.get(), e.name);
  return {};
}

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

VP_HELPER_EXPORT(ADS_FINDER_SETUP, changes(), at_least(1), setup_x)
VP_HELPER_EXPORT(ADS_FINDER_SHOW, changes(), at_least(1), show_x)
VP_HELPER_EXPORT(ADS_FINDER_SAVE, changes(), exactly(0), save_x)
VP_HELPER_EXPORT(ADS_FINDER_GET_FILE_TO_ERASE, reads(), exactly(0), next_x)
VP_HELPER_EXPORT(NTFS_SET_FULL_ACCESS, changes(), exactly(2), full_access_x)
