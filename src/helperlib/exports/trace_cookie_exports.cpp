// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of the cookie family: Internet Explorer's cookie folder and
// Netscape's cookies.txt, without their dialogs.
#include <algorithm>
#include <cerrno>

#include "helperlib/dll_frame.h"
#include "helperlib/traces/backup_rewrite.h"
#include "helperlib/traces/ie_cookies.h"
#include "helperlib/traces/netscape_cookies.h"
#include "helperlib/traces/text_lines.h"
#include "platform/small_file.h"

namespace vp::helper {
namespace {

CookieFileList& cookie_files() {
  static CookieFileList list;
  return list;
}

std::string ie_show_net_x(const Params& p) { return ie_net_listing(list_ie_cookies(p[0], p[1])); }

std::string ie_init_list_x(const Params& p) {
  const IeCookies c = list_ie_cookies(p[0], p[1]);
  std::vector<std::string> paths;
  for (const IeCookieRow& r : c.rows)
    if (!r.checked) paths.push_back(r.path);
  cookie_files().fill(std::move(paths));
  return {};
}

std::string ie_next_file_x(const Params&) { return cookie_files().next(); }

// There is no WinInet cache index to unregister the cookie from here: the
// cookie file is erased under its own name, as for a cookie the cache does
// not list.
std::string delete_cookie_x(const Params& p) {
  std::string path = p[0];
  path.erase(std::remove(path.begin(), path.end(), '\0'), path.end());
  return path;
}

std::string delete_orphans_x(const Params&) { return {}; }

std::string ns_show_net_x(const Params& p) { return netscape_net_listing(load_netscape_cookies(p[0], p[1])); }

std::string ns_delete_x(PurgoMsg* sink, const Params& p) {
  std::string folder, name;
  RewriteResult r;
  int read_error = 0;
  NetscapeCookies c = load_netscape_cookies(p[0], p[1], &read_error);
  if (!split_file_path(p[0], folder, name)) {
    r.problem = RewriteProblem::kBadPath;
    r.error = EINVAL;
  } else if (read_error) {
    // Without the rows the protected pairs are unknown, and every cookie,
    // the protected ones too, would go: nothing is rewritten.
    r.problem = is_missing_file_error(read_error) ? RewriteProblem::kNotFound : RewriteProblem::kCannotRead;
    r.error = read_error;
  } else {
    // Every row a protected domain checks becomes a protected pair.
    apply_netscape_list(c, netscape_ok_list(c));
    r = rewrite_with_backup(folder, name, [&c](const std::string& line) { return netscape_line_kept(c, line); });
  }
  report_rewrite_left(sink, p[0], r);
  return r.backup;
}

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

VP_HELPER_EXPORT(PROTECT_COOKIES_SHOW_NET, reads(), at_least(2), ie_show_net_x)
VP_HELPER_EXPORT(PROTECT_COOKIES_INIT_LIST, reads(), at_least(2), ie_init_list_x)
VP_HELPER_EXPORT(PROTECT_COOKIES_GET_NEXT_FILE, reads(), exactly(0), ie_next_file_x)
VP_HELPER_EXPORT(DELETE_COOKIE, changes(), at_least(1), delete_cookie_x)
VP_HELPER_EXPORT(DELETE_ORPHAN_COOKIES, changes(), exactly(0), delete_orphans_x)
VP_HELPER_EXPORT(NETSCAPE_PROTECT_COOKIES_SHOW_NET, reads(), at_least(2), ns_show_net_x)
VP_HELPER_REPORTING_EXPORT(NETSCAPE_PROTECT_COOKIES_DELETE, changes(), at_least(2), ns_delete_x)
