// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The protected-cookie lists that scripts keep in their settings: part 1
// (single cookies), one zero byte, part 2 (domains), one zero byte; the
// items of each part end with a byte 255. And the two domain rules by which
// a protected domain covers a cookie.
#include <string>
#include <string_view>
#include <vector>

namespace vp::helper {

inline constexpr char kItemEnd = '\xFF';
inline constexpr char kPairJoin = '\x01';

struct ProtectedList {
  bool whole = false;  // both zero bytes present; a list without them protects nothing
  std::vector<std::string> cookies;  // part 1
  std::vector<std::string> domains;  // part 2
};

ProtectedList parse_protected_list(std::string_view list);

// Items each followed by a byte 255 (text after the last one is ignored).
std::vector<std::string> items_of_part(std::string_view part);

std::string upper_ascii(std::string_view s);

// Internet Explorer: letter case, a leading "http://", a leading "www." and
// a trailing "/" do not count.
bool ie_domain_match(std::string_view domain, std::string_view server);
// Netscape: the same after one leading "." is taken from each; so ".a.com"
// covers "a.com" but none of its subdomains.
bool netscape_domain_match(std::string_view domain, std::string_view cookie_domain);

}  // namespace vp::helper
