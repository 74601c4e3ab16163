// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of the messenger dialogs of both AOL families: the user picks who
// is cleaned and which traces go; the new settings string comes back.
#include "helperlib/dll_frame.h"
#include "helperlib/ui/aol_dialog.h"

namespace vp::helper {
namespace {

std::string aol_show_x(const Params& p) { return show_aol_settings(p[0], AolFamily::kAol); }
std::string aol55_show_x(const Params& p) { return show_aol_settings(p[0], AolFamily::kAol55); }

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

VP_HELPER_EXPORT(AOL_SHOW, changes(), exactly(1), aol_show_x)
VP_HELPER_EXPORT(AOL55_SHOW, changes(), exactly(1), aol55_show_x)
