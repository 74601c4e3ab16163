// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of the cookie dialogs: the user picks the cookies to keep and the
// new protected list comes back; Cancel, or a run without windows, gives
// the list back as it was.
#include "helperlib/dll_frame.h"
#include "helperlib/ui/cookie_dialogs.h"

namespace vp::helper {
namespace {

std::string ie_show_x(const Params& p) { return show_ie_cookies(p[0], p[1]); }
std::string ns_show_x(const Params& p) { return show_netscape_cookies(p[0], p[1], nullptr); }
std::string custom_ns_show_x(const Params& p) { return show_netscape_cookies(p[0], p[1], &p[2]); }

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

VP_HELPER_EXPORT(PROTECT_COOKIES_SHOW, changes(), at_least(2), ie_show_x)
VP_HELPER_EXPORT(NETSCAPE_PROTECT_COOKIES_SHOW, changes(), at_least(2), ns_show_x)
VP_HELPER_EXPORT(CUSTOM_NETSCAPE_PROTECT_COOKIES_SHOW, changes(), at_least(3), custom_ns_show_x)
