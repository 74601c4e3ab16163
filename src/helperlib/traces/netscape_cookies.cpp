// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/netscape_cookies.h"

#include <algorithm>

#include "helperlib/traces/backup_rewrite.h"
#include "helperlib/traces/protected_list.h"
#include "platform/read_file.h"
#include "platform/small_file.h"

namespace vp::helper {
namespace {

// Compared byte for byte against the start of the trimmed line, so only this exact spelling turns
// a "#" line into a cookie.
constexpr std::string_view kHttpOnly = "#HttpOnly_";

// Only spaces and tabs are taken off, from both ends; a line of nothing but blanks becomes empty
// and counts as blank.
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Compares upper-cased copies, so "a.com" and "A.COM" are equal and stable_sort keeps them in file
// order.
bool less_nocase(const CookieRow& a, const CookieRow& b) { return upper_ascii(a.domain) < upper_ascii(b.domain); }

}  // namespace

bool netscape_cookie_fields(std::string_view line, std::string& domain, std::string& name) {
  std::string_view s = trim_blanks(line);
  if (s.empty()) return false;
  if (s.front() == '#') {
    // A "#" line without the prefix, or "#HttpOnly_" with nothing after it, is a comment.
    if (s.substr(0, kHttpOnly.size()) != kHttpOnly || s.size() == kHttpOnly.size()) return false;
    s.remove_prefix(kHttpOnly.size());
  }
  // Every tab splits, and empty fields are kept. A line without any tab still counts as a cookie:
  // its whole text becomes the domain.
  std::vector<std::string_view> fields;
  size_t pos = 0;
  for (size_t tab; (tab = s.find('\t', pos)) != std::string_view::npos; pos = tab + 1)
    fields.push_back(s.substr(pos, tab - pos));
  fields.push_back(s.substr(pos));
  // fields always has at least one entry, so fields[0] exists. For
  // "a.com\tTRUE\t/\tFALSE\t0\tsid\tv" this gives domain "a.com" and name "sid".
  domain.assign(fields[0]);
  // A line with fewer than six fields gives an empty name.
  name.assign(fields.size() > 5 ? fields[5] : std::string_view());
  return true;
}

std::vector<CookieRow> netscape_rows(std::string_view bytes) {
  std::vector<CookieRow> rows;
  for (const TextLine& line : split_lines(bytes)) {
    CookieRow r;
    if (netscape_cookie_fields(line.text, r.domain, r.name)) rows.push_back(std::move(r));
  }
  std::stable_sort(rows.begin(), rows.end(), less_nocase);
  return rows;
}

void apply_netscape_list(NetscapeCookies& c, std::string_view list) {
  c.pairs.clear();
  c.domain_lines.clear();
  const ProtectedList p = parse_protected_list(list);
  // A list without both zero bytes leaves pairs and domain lines empty.
  if (!p.whole) return;
  for (const std::string& item : p.cookies) {
    // The item splits at its first byte 1, and an item without one is skipped. upper_ascii keeps
    // the length, so `join` also indexes `up`.
    const size_t join = item.find(kPairJoin);
    if (join == std::string::npos) continue;
    const std::string up = upper_ascii(item);
    const std::string d = up.substr(0, join), n = up.substr(join + 1);
    // Only the first row with that pair is checked, and an item naming no row adds no pair.
    for (CookieRow& r : c.rows) {
      if (upper_ascii(r.domain) == d && upper_ascii(r.name) == n) {
        c.pairs.emplace_back(d, n);
        r.checked = true;
        break;
      }
    }
  }
  // Domain lines are kept as written and only set `checked` on the rows they cover. Pairs come
  // from part 1 alone.
  c.domain_lines = p.domains;
  for (const std::string& d : c.domain_lines)
    for (CookieRow& r : c.rows)
      if (netscape_domain_match(d, r.domain)) r.checked = true;
}

std::string netscape_ok_list(const NetscapeCookies& c) {
  std::string out;
  for (const CookieRow& r : c.rows)
    if (r.checked) out += r.domain + kPairJoin + r.name + kItemEnd;
  out += '\0';
  for (const std::string& d : c.domain_lines) out += d + kItemEnd;
  out += '\0';
  return out;
}

std::string netscape_net_listing(const NetscapeCookies& c) {
  std::string out;
  for (const CookieRow& r : c.rows) out += (r.checked ? "+" : "-") + r.domain + kPairJoin + r.name + kItemEnd;
  out += '\0';
  for (const std::string& d : c.domain_lines) out += d + kItemEnd;
  out += '\0';
  return out;
}

bool netscape_line_kept(const NetscapeCookies& c, const std::string& line) {
  std::string domain, name;
  if (!netscape_cookie_fields(line, domain, name)) return true;
  // The key is upper-cased because apply_netscape_list stores pairs upper-cased. Lines that are
  // not cookies returned true above.
  const std::pair<std::string, std::string> key{upper_ascii(domain), upper_ascii(name)};
  return std::find(c.pairs.begin(), c.pairs.end(), key) != c.pairs.end();
}

NetscapeCookies load_netscape_cookies(const std::string& path, std::string_view list, int* read_error) {
  NetscapeCookies c;
  std::string bytes;
  // An unreadable file, or one over kRewriteLimit, leaves rows empty. The list is still applied,
  // so domain_lines are set either way.
  const int e = read_small_file(path, kRewriteLimit, bytes);
  if (read_error) *read_error = e;
  if (e == 0) c.rows = netscape_rows(bytes);
  apply_netscape_list(c, list);
  return c;
}

}  // namespace vp::helper
