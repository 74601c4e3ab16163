// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Netscape cookies.txt, as Netscape, early Mozilla, curl and wget write it:
// one cookie per line, seven fields joined by tabs (domain first, name
// sixth), "#" lines are comments, except curl's "#HttpOnly_" prefix, which
// marks a cookie that scripts may not read and is a cookie all the same.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vp::helper {

struct CookieRow {
  std::string domain;
  std::string name;
  bool checked = false;  // protected
};

// The dialog's model without the window: rows sorted by domain, the domain
// box's lines and the protected (domain, name) pairs, upper-cased.
struct NetscapeCookies {
  std::vector<CookieRow> rows;
  std::vector<std::string> domain_lines;
  std::vector<std::pair<std::string, std::string>> pairs;
};

// A data line's domain (without the HttpOnly prefix) and name; false for
// blank lines and comments.
bool netscape_cookie_fields(std::string_view line, std::string& domain, std::string& name);

// Rows of the file's bytes, in domain order (stable, letter case ignored).
std::vector<CookieRow> netscape_rows(std::string_view bytes);

// Applies a protected list in the Netscape form to `c` (pairs and domain
// lines reset first). A list without both zero bytes protects nothing.
void apply_netscape_list(NetscapeCookies& c, std::string_view list);

// The list the dialog returns on OK: each checked row as domain, byte 1,
// name, byte 255; a zero byte; each domain line and byte 255; a zero byte.
std::string netscape_ok_list(const NetscapeCookies& c);

// The listing without a dialog: every row, "+" when protected, "-" when not.
std::string netscape_net_listing(const NetscapeCookies& c);

// Whether a line survives the deletion with these protected pairs: blank
// lines and comments do, cookies only when their pair is protected.
bool netscape_line_kept(const NetscapeCookies& c, const std::string& line);

// Reads the file (an unreadable one gives no rows; `read_error`, when
// given, says why: 0 or the system's error number) and applies the list.
NetscapeCookies load_netscape_cookies(const std::string& path, std::string_view list, int* read_error = nullptr);

}  // namespace vp::helper
