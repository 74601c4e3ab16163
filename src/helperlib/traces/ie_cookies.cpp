// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/ie_cookies.h"

#include <algorithm>

#include "helperlib/traces/protected_list.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "platform/read_file.h"

namespace vp::helper {
namespace {

constexpr size_t kCookieFileLimit = size_t{4} << 20;

// Takes a name longer than the four-character suffix, upper-cased before the compare, so "a.TxT"
// counts and a bare ".txt" does not.
bool ends_txt(const std::string& name) {
  return name.size() > 4 && upper_ascii(name.substr(name.size() - 4)) == ".TXT";
}

}  // namespace

// Skips two line feeds and keeps the rest up to the next one, or to the end: "a\nb\nhost/\r\nx"
// gives "host/", and bytes with fewer than two line feeds give nothing.
std::string ie_cookie_server(std::string_view bytes) {
  size_t pos = 0;
  for (int line = 0; line < 2; ++line) {
    const size_t lf = bytes.find('\n', pos);
    if (lf == std::string_view::npos) return {};
    pos = lf + 1;
  }
  const size_t lf = bytes.find('\n', pos);
  std::string server(bytes.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos));
  server.erase(std::remove(server.begin(), server.end(), '\r'), server.end());
  return server;
}

IeCookies list_ie_cookies(const std::string& folder, std::string_view list) {
  IeCookies c;
  fs::Fd dir;
  std::vector<fs::DirEntry> entries;
  if (!folder.empty() && fs::open_folder(folder, dir) == 0 && fs::list_folder(dir.get(), entries) == 0) {
    // Sorting by name fixes the order of the rows and so of both listings built from them,
    // whatever order the folder gives.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const fs::DirEntry& e : entries) {
      if (!ends_txt(e.name)) continue;
      fs::ItemInfo info;
      if (fs::info_at(dir.get(), e.name, info) != 0 || info.kind != fs::ItemKind::kFile) continue;
      IeCookieRow r;
      r.path = paths::join(folder, e.name);
      const size_t at = e.name.find('@');
      // "joe@site[1].txt" gives the user "joe".
      if (at != std::string::npos) r.user = e.name.substr(0, at);
      fs::Fd f;
      std::string bytes;
      if (fs::open_for_reading(dir.get(), e.name, f) == 0) {
        // Reads at most the limit; the string is cut back to what the read returned. A failed open
        // or read still adds the row, with an empty server.
        bytes.resize(std::min<uint64_t>(info.size, kCookieFileLimit));
        size_t got = 0;
        if (fs::read_at(f.get(), bytes.data(), bytes.size(), 0, got) == 0) {
          bytes.resize(got);
          r.server = ie_cookie_server(bytes);
        }
      }
      c.rows.push_back(std::move(r));
    }
  }
  apply_ie_list(c, list);
  return c;
}

// Domain lines are cleared first; a list that is not whole leaves them empty and each row's mark
// as it was. A listed path marks only the first row with that path, letter case ignored; then each
// domain marks every row whose server it matches.
void apply_ie_list(IeCookies& c, std::string_view list) {
  c.domain_lines.clear();
  const ProtectedList p = parse_protected_list(list);
  if (!p.whole) return;
  for (const std::string& item : p.cookies) {
    const std::string up = upper_ascii(item);
    for (IeCookieRow& r : c.rows) {
      if (upper_ascii(r.path) == up) {
        r.checked = true;
        break;
      }
    }
  }
  c.domain_lines = p.domains;
  for (const std::string& d : c.domain_lines)
    for (IeCookieRow& r : c.rows)
      if (ie_domain_match(d, r.server)) r.checked = true;
}

std::string ie_ok_list(const IeCookies& c) {
  std::string out;
  for (const IeCookieRow& r : c.rows)
    if (r.checked) out += r.path + kItemEnd;
  // A zero byte closes the checked paths and another the domains, so a reader can tell the two
  // parts apart even when one is empty.
  out += '\0';
  for (const std::string& d : c.domain_lines) out += d + kItemEnd;
  out += '\0';
  return out;
}

std::string ie_net_listing(const IeCookies& c) {
  std::string out;
  for (const IeCookieRow& r : c.rows)
    out += (r.checked ? "+" : "-") + r.server + kItemEnd + r.user + kItemEnd + r.path + kItemEnd;
  out += '\0';
  for (const std::string& d : c.domain_lines) out += d + kItemEnd;
  out += '\0';
  return out;
}

void CookieFileList::fill(std::vector<std::string> paths) {
  paths_ = std::move(paths);
  position_ = -1;
}

// Starting from -1, the first call gives the first path; a call past the end resets, so further
// calls give empty until fill is called again.
std::string CookieFileList::next() {
  ++position_;
  if (position_ >= 0 && static_cast<size_t>(position_) < paths_.size()) return paths_[static_cast<size_t>(position_)];
  paths_.clear();
  position_ = -1;
  return {};
}

}  // namespace vp::helper
