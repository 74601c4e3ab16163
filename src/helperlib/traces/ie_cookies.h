// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Internet Explorer's cookie folder: one "user@site[n].txt" file per site,
// records of nine lines each, the third line naming "host/path". Found here
// on mounted Windows volumes and in Wine prefixes.
#include <string>
#include <string_view>
#include <vector>

namespace vp::helper {

struct IeCookieRow {
  std::string server;  // third line of the file; empty when it has fewer or cannot be read
  std::string user;    // file name up to its first "@"; empty without one
  std::string path;    // folder + name
  bool checked = false;
};

struct IeCookies {
  std::vector<IeCookieRow> rows;
  std::vector<std::string> domain_lines;
};

// The third line of a cookie file's bytes (lines end at a line feed,
// carriage returns dropped).
std::string ie_cookie_server(std::string_view bytes);

// Every "*.txt" file (any letter case) of the folder, by name, then the list
// applied. An unreadable folder gives no rows.
IeCookies list_ie_cookies(const std::string& folder, std::string_view list);

void apply_ie_list(IeCookies& c, std::string_view list);

std::string ie_ok_list(const IeCookies& c);
// Every row as "+"/"-", server, 255, user, 255, path, 255; then the domains.
std::string ie_net_listing(const IeCookies& c);

// The iteration state of PROTECT_COOKIES_INIT_LIST / _GET_NEXT_FILE.
class CookieFileList {
 public:
  void fill(std::vector<std::string> paths);
  // The next path; empty past the end, which also empties the list.
  std::string next();

 private:
  std::vector<std::string> paths_;
  long position_ = -1;
};

}  // namespace vp::helper
