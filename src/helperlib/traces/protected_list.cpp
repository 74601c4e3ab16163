// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/protected_list.h"

namespace vp::helper {
namespace {

std::string domain_key(std::string_view s, bool drop_dot) {
  if (drop_dot && !s.empty() && s.front() == '.') s.remove_prefix(1);
  std::string u = upper_ascii(s);
  if (u.empty()) return u;
  // The added "/" makes "a.com" and "a.com/" give the same key.
  if (u.back() != '/') u += '/';
  auto drop = [&u](std::string_view head) {
    if (u.compare(0, head.size(), head) == 0) u.erase(0, head.size());
  };
  drop("HTTP://");
  drop("WWW.");
  return u;
}

bool match(std::string_view a, std::string_view b, bool drop_dot) {
  // Empty on either side never matches, even another empty string.
  if (a.empty() || b.empty()) return false;
  if (drop_dot) {
    // Only a dot that is not all there is: "." alone still names nothing.
    if (a == "." || b == ".") return false;
  }
  // Without the check above, "." and "." would both give an empty key and match.
  return domain_key(a, drop_dot) == domain_key(b, drop_dot);
}

}  // namespace

// Empty items are kept: "a\xFF\xFF" gives "a" and "".
std::vector<std::string> items_of_part(std::string_view part) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (size_t end; (end = part.find(kItemEnd, pos)) != std::string_view::npos; pos = end + 1)
    out.emplace_back(part.substr(pos, end - pos));
  return out;
}

ProtectedList parse_protected_list(std::string_view list) {
  ProtectedList out;
  // Anything after the second zero byte is ignored.
  const size_t first = list.find('\0');
  if (first == std::string_view::npos) return out;
  const size_t second = list.find('\0', first + 1);
  if (second == std::string_view::npos) return out;
  out.whole = true;
  out.cookies = items_of_part(list.substr(0, first));
  out.domains = items_of_part(list.substr(first + 1, second - first - 1));
  return out;
}

// ASCII letters only; bytes 1 and 255 pass unchanged, so separators stay where they were.
std::string upper_ascii(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

bool ie_domain_match(std::string_view domain, std::string_view server) { return match(domain, server, false); }

bool netscape_domain_match(std::string_view domain, std::string_view cookie_domain) {
  return match(domain, cookie_domain, true);
}

}  // namespace vp::helper
