// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of the AOL Instant Messenger families (the older layout with six
// options, AOL 5.5 with seven). Both share one target list.
#include "helperlib/dll_frame.h"
#include "helperlib/registry_queries.h"
#include "helperlib/traces/aol_targets.h"
#include "platform/folders.h"

namespace vp::helper {
namespace {

AolTargetList& targets() {
  static AolTargetList list;
  return list;
}

// Without a library registry the list is refilled empty, so no targets from an earlier init
// remain.
std::string init(const Params& p, AolFamily f) {
  Registry* reg = library_registry();
  const SystemFolders& sf = system_folders();
  // The target search is given the Windows folder and the application-data folder from
  // system_folders().
  targets().fill(reg ? aol_targets(p[0], f, *reg, {sf.windows, sf.app_data()}) : std::vector<AolTarget>{});
  return {};
}

std::string aol_init_x(const Params& p) { return init(p, AolFamily::kAol); }
std::string aol55_init_x(const Params& p) { return init(p, AolFamily::kAol55); }
std::string next_type_x(const Params&) { return targets().next_type(); }
std::string target1_x(const Params&) { return targets().arg1(); }
std::string target2_x(const Params&) { return targets().arg2(); }
// Answers "" when the library registry is absent.
std::string show_net_x(const Params&) {
  Registry* reg = library_registry();
  return reg ? aol_user_names(*reg) : std::string();
}

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

VP_HELPER_EXPORT(AOL_INIT_LIST, reads(), exactly(1), aol_init_x)
VP_HELPER_EXPORT(AOL55_INIT_LIST, reads(), exactly(1), aol55_init_x)
VP_HELPER_EXPORT(AOL_GET_NEXT_TARGET_TYPE, reads(), exactly(0), next_type_x)
VP_HELPER_EXPORT(AOL55_GET_NEXT_TARGET_TYPE, reads(), exactly(0), next_type_x)
VP_HELPER_EXPORT(AOL_GET_TARGET_1, reads(), exactly(0), target1_x)
VP_HELPER_EXPORT(AOL55_GET_TARGET_1, reads(), exactly(0), target1_x)
VP_HELPER_EXPORT(AOL_GET_TARGET_2, reads(), exactly(0), target2_x)
VP_HELPER_EXPORT(AOL55_GET_TARGET_2, reads(), exactly(0), target2_x)
VP_HELPER_EXPORT(AOL_SHOW_NET, reads(), exactly(0), show_net_x)
VP_HELPER_EXPORT(AOL55_SHOW_NET, reads(), exactly(0), show_net_x)
