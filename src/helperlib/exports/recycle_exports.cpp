// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of the Recycle Bin family.
#include "helperlib/dll_frame.h"
#include "helperlib/recycle_bins.h"
#include "platform/wall_clock.h"

namespace vp::helper {
namespace {

std::string dirs_x(const Params&) { return recycle_dirs(BinSources::of_system()); }
std::string folders_x(const Params&) { return recycle_folders_for_wiping(BinSources::of_system()); }
// Deletion times are compared with the local clock as the bins' own tools
// do; the failure of a bin as a whole reaches the caller, which reports it.
std::string older_x(const Params& p) { return remove_older_than(p[0], p[1], local_wall_seconds_now()); }
std::string empty_x(const Params& p) {
  return empty_recycle_items(BinSources::of_system(), p.empty() ? std::string() : p[0]);
}

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

VP_HELPER_EXPORT(GETRECYCLEDIRS, reads(), any_count(), dirs_x)
VP_HELPER_EXPORT(GET_RECYCLE_FOLDERS, reads(), exactly(0), folders_x)
VP_HELPER_EXPORT(RECYCLE_REMOVE_OLDER_THEN, changes(), exactly(2), older_x)
VP_HELPER_EXPORT(EMPTY_RECYCLE, changes(), at_most(1), empty_x)
