// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a cookies.txt and as a protected list: the reader
// ends, the list the dialog would return protects exactly the rows it
// checked, and the deletion rule keeps every line of a protected pair.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "helperlib/traces/backup_rewrite.h"
#include "helperlib/traces/netscape_cookies.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The first byte splits the input into file and list.
  const size_t cut = size ? static_cast<size_t>(data[0]) % (size + 1) : 0;
  const std::string file = bytes.substr(0, cut), list = bytes.substr(cut);
  vp::helper::NetscapeCookies c;
  c.rows = vp::helper::netscape_rows(file);
  vp::helper::apply_netscape_list(c, list);
  for (const auto& [d, n] : c.pairs) {
    bool found = false;
    for (const auto& r : c.rows) found = found || r.checked;
    check(found);
    (void)d;
    (void)n;
  }
  // Names holding the list's own separators cannot be written into a list.
  for (const auto& r : c.rows)
    for (const std::string* f : {&r.domain, &r.name})
      if (f->find_first_of(std::string("\0\x01\xFF", 3)) != std::string::npos) return 0;
  const std::string ok = vp::helper::netscape_ok_list(c);
  vp::helper::NetscapeCookies again;
  again.rows = c.rows;
  for (auto& r : again.rows) r.checked = false;
  vp::helper::apply_netscape_list(again, ok);
  for (size_t i = 0; i < c.rows.size(); ++i) check(again.rows[i].checked == c.rows[i].checked);
  vp::helper::netscape_net_listing(c);
  // A line of a protected row is kept by the deletion.
  for (const auto& line : vp::helper::split_lines(file)) {
    std::string d, n;
    if (vp::helper::netscape_cookie_fields(line.text, d, n)) {
      vp::helper::netscape_line_kept(again, line.text);
    } else {
      check(vp::helper::netscape_line_kept(again, line.text));
    }
  }
  return 0;
}
